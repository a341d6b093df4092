' In a line-numbered program a value made whole is rounded half away from zero, as
' Microsoft BASIC rounds: integer stores, CINT, the operands of \ and MOD, the
' subscripts of arrays of several dimensions and a subscript computed as a fraction,
' TAB's column, the counts and positions of the string functions.
10 X% = 2.5: Y% = 3.5: Z% = -2.5: W% = -3.5: PRINT X%; Y%; Z%; W% ' expect:  3  4 -3 -4 
20 PRINT CINT(2.5); CINT(-2.5); CINT(-7.5); 7.5 \ 2; 8.5 MOD 3; 2.4 \ 1; -2.4 \ 1 ' expect:  3 -3 -8  4  0  2 -2 
30 A = 2.5: B = -0.5: PRINT CINT(A); CINT(B); CINT(A + 1) ' expect:  3 -1  4 
40 M(1, 2) = 5: PRINT M(0.5, 1.5); TAB(4.5); "T" ' expect:  5  T
50 DIM V(5): V(3) = 7: PRINT V(5 / 2); V(3 / 2 + 1); V(2.5); V(11 / 4) ' expect:  7  7  7  7 
60 A$ = "ABCDEF": N = 5: PRINT LEFT$(A$, N / 2); MID$(A$, 3 / 2, N / 2); RIGHT$(A$, 1.5) ' expect: ABCBCDEF
70 PRINT CHR$(131 / 2); STRING$(5 / 2, "*"); SPACE$(3 / 2); INSTR(3 / 2, A$, "B"); INSTR(5 / 2, A$, "B") ' expect: B***   2  0 
