' In a line-numbered program an operation whose value is a SINGLE is computed in single
' precision, as Microsoft BASIC computes it: 2^24 + 1 is 2^24 again.
10 X = 16777216!: IF X + 1 = X THEN PRINT "single" ELSE PRINT "double" ' expect: single
20 Y = X + 1 - X: PRINT Y ' expect:  0 
30 Z# = 16777216#: PRINT Z# + 1 - Z# ' expect:  1 
' Microsoft BASIC has no LONG: a whole literal beyond 16 bits is a single of at most 7
' digits (a double of more), so that products of such literals are singles too.
40 PRINT 100000 * 100; 86400 * 365; 40000; -40000; 99999 * 99999 ' expect:  1E+07  3.1536E+07  40000 -40000  9.9998E+09 
50 PRINT 12345678 * 10; 1234567 + 1; 32767 + 1 ' expect:  123456780  1234568  32768 
' Only significant digits count: zeros before the first other digit and at the end of
' the fraction make no literal a double (a double shows the single's binary digits).
60 A# = .00012345: B# = .12345670: C# = 12345.670: PRINT A#; B#; C# ' expect:  1.234499941347167D-04  .1234567016363144  12345.669921875 
70 A# = 12345670.: B# = .000000012345678: PRINT A#; B# ' expect:  12345670  .000000012345678 
