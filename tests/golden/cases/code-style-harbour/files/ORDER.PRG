#include "box.ch"

FUNCTION ORDER( lNew )

   LOCAL aKept, lDone := .F.
   LOCAL aTable := {}
   MEMVAR GetList
   MEMVAR QTY
   PRIVATE GetList := {}

   HB_SYMBOL_UNUSED( lNew )
   aKept := FormEnter( 25 )
   IF MaxRow() + 1 < 25 .OR. MaxCol() + 1 < 80
      FormSay( "This form needs a screen of 25 rows and 80 columns" )
      RETURN FormLeave( aKept, aTable, .F. )
   ENDIF
   IF Type( "M->QTY" ) == "U"
      PRIVATE QTY := 7
   ENDIF

   SET COLOR TO W+/N
   CLEAR SCREEN
   @ 0, 0 SAY "Order R"+Chr(38)+"D "+Chr(34)+"dept"+Chr(34)
   @ 2, 0 CLEAR TO 5, 12
   @ 2, 0, 5, 12 BOX B_DOUBLE
   @ 3, 3 GET QTY PICTURE "99999" VALID (QTY >= 1 .AND. QTY <= 99) COLOR "N/W,N/W"
   SET COLOR TO W+/N
   READ
   IF LastKey() != 27
      lDone := .T.
   ENDIF

   RETURN FormLeave( aKept, aTable, lDone )

// The caller's screen, colour, cursor and settings, kept for FormLeave; the
// screen made as large as the form when it is smaller. READ's scoreboard
// would write over the top row; two-digit years fall in the 100 years
// around today; dates keep their 8 cells.
STATIC FUNCTION FormEnter( nRows )

   LOCAL aKept := { MaxRow() + 1, MaxCol() + 1, SaveScreen( 0, 0, MaxRow(), MaxCol() ), SetColor(), ;
      SetCursor(), Row(), Col(), Select(), Set( _SET_SCOREBOARD, .F. ), ;
      Set( _SET_EPOCH, Year( Date() ) - 50 ), __SetCentury( .F. ) }

   IF MaxRow() + 1 < nRows .OR. MaxCol() + 1 < 80
      SetMode( nRows, 80 )
   ENDIF

   RETURN aKept

// Everything as the caller had it: the tables the form opened closed, the
// records it locked unlocked, the caller's work area, screen and settings.
STATIC FUNCTION FormLeave( aKept, aTable, lDone )

   LOCAL n

   FOR n := 1 TO Len( aTable )
      IF Select( aTable[ n ][ 2 ] ) > 0
         IF lDone
            ( aTable[ n ][ 2 ] )->( dbCommit() )
         ENDIF
         IF aTable[ n ][ 5 ]
            ( aTable[ n ][ 2 ] )->( dbRUnlock( RecNo() ) )
         ENDIF
         IF aTable[ n ][ 3 ]
            ( aTable[ n ][ 2 ] )->( dbCloseArea() )
         ENDIF
      ENDIF
   NEXT
   dbSelectArea( aKept[ 8 ] )
   IF MaxRow() + 1 != aKept[ 1 ] .OR. MaxCol() + 1 != aKept[ 2 ]
      SetMode( aKept[ 1 ], aKept[ 2 ] )
   ENDIF
   RestScreen( 0, 0, aKept[ 1 ] - 1, aKept[ 2 ] - 1, aKept[ 3 ] )
   SetColor( aKept[ 4 ] )
   SetCursor( aKept[ 5 ] )
   SetPos( aKept[ 6 ], aKept[ 7 ] )
   Set( _SET_SCOREBOARD, aKept[ 9 ] )
   Set( _SET_EPOCH, aKept[ 10 ] )
   __SetCentury( aKept[ 11 ] )

   RETURN lDone

// A message on the bottom row, until a key is pressed.
STATIC PROCEDURE FormSay( cText )

   @ MaxRow(), 0 SAY PadR( cText, MaxCol() + 1 ) COLOR "W+/R"
   Inkey( 0 )

   RETURN
