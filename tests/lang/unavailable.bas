' QBasic's words that the runtime cannot express are errors that name them, wherever
' they stand: as statements, in expressions, as variables.
ON ERROR GOTO 100 ' error col 1: ON ERROR is not available in this language
RESUME NEXT ' error col 1: RESUME is not available
ERROR 5 ' error col 1: ERROR is not available
x = ERR + 1 ' error col 5: ERR is not available
PRINT ERL ' error col 7: ERL is not available
PRINT DATE$; TIME$ ' error col 7: DATE$ is not available
TIME$ = "12:00:00" ' error col 1: TIME$ is not available
a$ = COMMAND$ ' error col 6: COMMAND$ is not available
PLAY "cde" ' error col 1: PLAY is not available
SOUND 440, 2 ' error col 1: SOUND is not available
DRAW "u10" ' error col 1: DRAW is not available
POKE 0, PEEK(1) ' error col 1: POKE is not available
x = INP(1): OUT 1, 2 ' error col 5: INP is not available ' error col 13: OUT is not available
WAIT 1, 2 ' error col 1: WAIT is not available
x = VARPTR(y) + VARSEG(y) ' error col 5: VARPTR is not available
ON TIMER(1) GOSUB 100 ' error col 1: ON TIMER is not available
TIMER ON ' error col 1: TIMER ON is not available
ON KEY(1) GOSUB 100 ' error col 1: ON KEY is not available
KEY 1, "help" ' error col 1: KEY is not available
KEY ON ' error col 1: KEY ON is not available
x = STICK(0) + STRIG(1) ' error col 5: STICK is not available
PEN ON ' error col 1: PEN is not available
LPRINT "paper" ' error col 1: LPRINT is not available
x = LPOS(0) ' error col 5: LPOS is not available
WIDTH 40 ' error col 1: WIDTH is not available
' QBasic's graphics operands that the runtime's statements do not have.
LINE -(5, 5), 2 ' error col 6: LINE from the last point drawn is not available
LINE (0, 0)-(5, 5) ' error col 20: LINE in the current colour is not available
LINE (0, 0)-(5, 5), , B ' error col 19: LINE in the current colour is not available
LINE (0, 0)-(5, 5), 2, B, &HFF00 ' error col 25: LINE's style is not available
LINE (0, 0)-(5, 5), 2, , &HFF00 ' error col 24: LINE's style is not available
PSET (1, 1): CIRCLE (5, 5), 3 ' error col 12: PSET in the current colour is not available ' error col 31: CIRCLE in the current colour
CIRCLE (5, 5), 3, 2, 0, 3.14, .5 ' error col 20: CIRCLE's start and end angles and aspect are not available
PAINT (1, 1), 2, 4 ' error col 16: PAINT's border colour and tile are not available
SCREEN 7, 0, 1, 0 ' error col 9: SCREEN's colour switch and pages are not available
DIM blk(10): GET (0, 0)-(9, 9), blk: PUT (5, 5), blk ' error col 18: GET of a block of the screen ' error col 42: PUT of a block of the screen
DECLARE SUB other CDECL ALIAS "o" (n) ' error col 19: CDECL is not available
DECLARE SUB other (BYVAL n) ' error col 20: BYVAL is not available
c = SCREEN(1, 1) + 1: SCREEN 0 ' error col 5: the function SCREEN is not available in this language
VIEW PRINT 1 TO 20 ' error col 1: VIEW is not available
WINDOW (0, 0)-(1, 1) ' error col 1: WINDOW is not available
PALETTE 1, 2 ' error col 1: PALETTE is not available
PCOPY 1, 0 ' error col 1: PCOPY is not available
x = PMAP(1, 0) ' error col 5: PMAP is not available
CHDIR "d": MKDIR "d": RMDIR "d" ' error col 1: CHDIR is not available ' error col 12: MKDIR is not available ' error col 23: RMDIR is not available
NAME "a" AS "b" ' error col 1: NAME is not available
FILES ' error col 1: FILES is not available
RESET ' error col 1: RESET is not available
FIELD #1, 10 AS f$ ' error col 1: FIELD is not available
LSET f$ = MKI$(1): RSET f$ = "" ' error col 1: LSET is not available ' error col 20: RSET is not available
x = CVI(f$) + CVS(f$) + CVD(f$) ' error col 5: CVI is not available
LOCK #1: UNLOCK #1 ' error col 1: LOCK is not available ' error col 10: UNLOCK is not available
ENVIRON "A=1" ' error col 1: ENVIRON is not available
CHAIN "next.bas" ' error col 1: CHAIN is not available
COMMON shared ' error col 1: COMMON is not available
CLEAR ' error col 1: CLEAR is not available
RUN ' error col 1: RUN is not available
TRON: TROFF ' error col 1: TRON is not available ' error col 7: TROFF is not available
x = FRE(0) ' error col 5: FRE is not available
BLOAD "x", 0: BSAVE "x", 0, 1 ' error col 1: BLOAD is not available ' error col 15: BSAVE is not available
x = ERDEV ' error col 5: ERDEV is not available
date$ = "x" ' error col 1: DATE$ is not available
'$INCLUDE: 'more.bi' ' error col 2: $INCLUDE is not available
REM $DYNAMIC
' $STATIC
100 END
SUB other (n)
END SUB
