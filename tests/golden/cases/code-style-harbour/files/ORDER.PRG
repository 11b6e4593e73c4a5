#include "box.ch"

PROCEDURE ORDER()

   MEMVAR GetList
   MEMVAR QTY
   PRIVATE GetList := {}
   PRIVATE QTY := 7

   SET COLOR TO W+/N
   CLEAR SCREEN
   @ 0, 0 SAY "Order R"+Chr(38)+"D "+Chr(34)+"dept"+Chr(34)
   @ 2, 0 CLEAR TO 5, 12
   @ 2, 0, 5, 12 BOX B_DOUBLE
   @ 3, 3 GET QTY PICTURE "99999" VALID (QTY >= 1 .AND. QTY <= 99) COLOR "N/W,N/W"
   SET COLOR TO W+/N
   READ

   RETURN
