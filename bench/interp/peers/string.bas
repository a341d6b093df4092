10 A$ = "abcdefghij"
20 FOR I = 1 TO @N@
30 A$ = A$ + "x"
40 B$ = LEFT$(A$, 10)
50 A$ = MID$(B$, 2, 9)
60 NEXT I
70 PRINT A$
80 SYSTEM
