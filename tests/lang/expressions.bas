' Operators and their precedence, the folding of constant operands, text comparisons.
PRINT -2 ^ 2; 2 ^ 3 ^ 2; 2 ^ -1 ' expect: -4  64  .5 
PRINT 2 + 3 * 4; 10 - 4 - 3; (2 + 3) * 4 ' expect:  14  3  20 
PRINT 7 \ 2; -7 \ 2; 7 \ 0; 7 MOD 3; -7 MOD 3; 1 + 6 MOD 4 ' expect:  3 -3  0  1 -1  3 
' A negation inside an expression, where its operand is not alone on the stack.
a = 3: b = 4: PRINT a * -b; a - -b; -a; 2 ^ -a ' expect: -12  7 -3  .125 
PRINT NOT 0; 5 AND 3; 5 OR 2; 6 XOR 3; NOT 1 = 2 ' expect: -1  1  7  5 -1 
' EQV and IMP: NOT (a XOR b) and (NOT a) OR b, below XOR and IMP lowest.
PRINT LTRIM$(STR$(5 EQV 3)); " "; LTRIM$(STR$(-1 IMP 0)); " "; LTRIM$(STR$(0 IMP 0 XOR -1)); " "; LTRIM$(STR$(0 EQV -1 IMP -1)) ' expect: -7 0 -1 -1
PRINT 3 > 2; 3 < 2; 2 <= 2; 2 >= 3; 1 <> 1; 1 = 1 ' expect: -1  0 -1  0  0 -1 
PRINT &H1F; &O17; 1.5E3; 2.5D-1; .5; 5% ' expect:  31  15  1500  .25  .5  5 
' &H and &O digits are an INTEGER's 16 bits where they fit, else a LONG's 32; more
' digits than 16 bits take, or the suffix &, make them a LONG.
PRINT &HFFFF; &H8000; &H7FFF; &O177777; &HFFFF%; &HFFFF&; &H00FF00; &H10000 ' expect: -1 -32768  32767 -1 -1  65535  65280  65536 
PRINT &HFFFFFFFF; &H80000000; &H7FFFFFFF; &HFFFF AND 255; -&H8000 ' expect: -1 -2147483648  2147483647  255  32768 
a$ = "ab": PRINT a$ + "c" + a$; "x" + "y" ' expect: abcabxy
' Comparisons of texts inside numeric expressions are computed beforehand.
a$ = "b": n = 5: PRINT (a$ = "b") + (a$ > "a") * 2; (a$ = "c" OR n > 3) ' expect: -3 -1 
a$ = "b": PRINT a$ < "c" AND a$ >= "b"; NOT a$ = "b" ' expect: -1  0 
x = 1 / 3: PRINT x; 1E20; 1234567 ' expect:  .3333333  1E+20  1234567 
