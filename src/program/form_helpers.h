// The functions every Harbour / Clipper form carries after its own (STATIC,
// so that forms linked into one application never meet), written with LF
// line ends here and CR LF in the program.
#pragma once

// The caller's screen and settings kept and given back, and the one-line
// message of a form.
inline constexpr const char kFormHelpers[] = R"prg(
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
)prg";

// Finding, opening, locking and appending to the tables.
inline constexpr const char kFormTableHelpers[] = R"prg(
// Each table where the caller has it open under its alias (on the caller's
// record), or opened SHARED from the current directory. A new record is
// made for lNew and for a table without records.
STATIC FUNCTION FormUse( aTable, lNew )

   LOCAL n, cFile

   FOR n := 1 TO Len( aTable )
      IF Select( aTable[ n ][ 2 ] ) == 0
         cFile := FormFile( aTable[ n ][ 1 ] )
         IF Empty( cFile )
            FormSay( "There is no table " + aTable[ n ][ 1 ] + " in this directory" )
            RETURN .F.
         ENDIF
         FormOpen( cFile, aTable[ n ][ 2 ] )
         IF NetErr()
            FormSay( "The table " + cFile + " is in use by a program that does not share it" )
            RETURN .F.
         ENDIF
         aTable[ n ][ 3 ] := .T.
      ENDIF
      aTable[ n ][ 4 ] := lNew .OR. ( aTable[ n ][ 2 ] )->( Eof() )
   NEXT

   RETURN .T.

// The name a file has in the current directory, whatever the case of its
// letters (customer.dbf, Customer.DBF, CUSTOMER.DBF); "" when there is none.
STATIC FUNCTION FormFile( cName )

   LOCAL aFile, n

   IF File( cName )
      RETURN cName
   ENDIF
   aFile := Directory( "*.*" )
   n := AScan( aFile, {| a | Upper( a[ 1 ] ) == Upper( cName ) } )

   RETURN iif( n == 0, "", aFile[ n ][ 1 ] )

// Opens a table SHARED; its memo file is looked for by the table's name with
// the extension as the directory spells it.
STATIC PROCEDURE FormOpen( cFile, cAlias )

#ifdef __HARBOUR__
   LOCAL cBase := hb_FNameExtSet( cFile, "" ), cMemo := FormFile( cBase + ".dbt" ), cExt := ".dbt"

   IF Left( cMemo, Len( cBase ) ) == cBase .AND. Len( cMemo ) == Len( cBase ) + 4
      cExt := SubStr( cMemo, Len( cBase ) + 1 )
   ENDIF
   cExt := hb_rddInfo( RDDI_MEMOEXT, cExt )
   USE ( cFile ) ALIAS ( cAlias ) NEW SHARED
   hb_rddInfo( RDDI_MEMOEXT, cExt )
#else
   USE ( cFile ) ALIAS ( cAlias ) NEW SHARED
#endif

   RETURN

// Locks each record the form changes, waiting while another user has it;
// then appends the new records (locked too). .F. when the user gave up or
// a record could not be added: nothing is written then.
STATIC FUNCTION FormLock( aTable )

   LOCAL n, cAlias

   FOR n := 1 TO Len( aTable )
      cAlias := aTable[ n ][ 2 ]
      IF ! aTable[ n ][ 4 ] .AND. aTable[ n ][ 6 ] .AND. ;
            AScan( ( cAlias )->( dbRLockList() ), ( cAlias )->( RecNo() ) ) == 0
         IF ! FormWait( cAlias )
            RETURN .F.
         ENDIF
         aTable[ n ][ 5 ] := .T.
      ENDIF
   NEXT
   FOR n := 1 TO Len( aTable )
      IF aTable[ n ][ 4 ]
         ( aTable[ n ][ 2 ] )->( dbAppend( .F. ) )
         IF NetErr()
            FormSay( "No record can be added to " + aTable[ n ][ 1 ] + " now: another program holds it" )
            RETURN .F.
         ENDIF
         aTable[ n ][ 5 ] := .T.
      ENDIF
   NEXT

   RETURN .T.

// Tries the lock once a second while another user changes the record; Esc
// gives up.
STATIC FUNCTION FormWait( cAlias )

   LOCAL cRow := SaveScreen( MaxRow(), 0, MaxRow(), MaxCol() ), lLocked

   DO WHILE ! ( lLocked := ( cAlias )->( dbRLock( RecNo() ) ) )
      @ MaxRow(), 0 SAY PadR( "Someone else is changing this record: waiting until they finish (Esc: give up)", ;
         MaxCol() + 1 ) COLOR "W+/R"
      IF Inkey( 1 ) == 27
         EXIT
      ENDIF
   ENDDO
   RestScreen( MaxRow(), 0, MaxRow(), MaxCol(), cRow )

   RETURN lLocked
)prg";
