' VAL, LEN, INSTR and the parts of texts held in variables, inside numeric values and
' joins, as ordinary programs write them.
DEFDBL A-Z
DIM t$(11)
t$(0) = "417": t$(1) = "123456789": t$(2) = "1234567890": t$(3) = "12.5": t$(4) = "12e1"
t$(5) = "7x": t$(6) = " 42": t$(7) = "+5": t$(8) = "-5": t$(9) = "1 2": t$(10) = "": t$(11) = CHR$(9) + "9"
FOR i = 0 TO 11
    a$ = t$(i)
    v = VAL(a$)
    PRINT v + 1234567000 * (i = 2);
NEXT
PRINT ' expect:  417  123456789  890  12.5  120  7  42  5 -5  1  0  9 
s$ = "item 417;"
p = INSTR(s$, " ")
k$ = MID$(s$, p + 1, LEN(s$) - p - 1)
t = 10 + VAL(k$) + LEN(LEFT$(s$, 4))
PRINT p; k$; t; INSTR(3, s$, "m"); INSTR(5, s$, "m"); INSTR(1, s$, "") ' expect:  5 417 431  4  0  1 
w$ = "x" + STR$(p * 3) + MID$(STR$(t / 8), 2) + CHR$(65 + p) + RIGHT$(k$, p - 3) + "|"
PRINT w$; LEN(w$) ' expect: x 1553.875F17| 14 
s$ = MID$(s$, 2, p) + s$
PRINT s$ ' expect: tem 4item 417;
