' Numbers as PRINT shows them: a blank before a number that is not negative and one
' after every number, 7 significant digits for a SINGLE and 16 for a DOUBLE, fixed
' notation while it needs no more digits than that, no 0 before the point.
PRINT 1; -2; .5; -.5; 0; 1E+20; 1.5E-07; .0000001; 123456.7; 1234567; 12345678! ' expect:  1 -2  .5 -.5  0  1E+20  1.5E-07  .0000001  123456.7  1234567  1.234568E+07 
PRINT 2.5E+10; -1E-10; 100; 1000000; .1 + .2; 1 / 7; 65536; -32768 ' expect:  2.5E+10 -1E-10  100  1000000  .3  .1428571  65536 -32768 
PRINT 1 / 3#; 2 / 3#; 1D+20; 1.25D-20; 123456789012#; -.1# ' expect:  .3333333333333333  .6666666666666666  1D+20  1.25D-20  123456789012 -.1 
' STR$ is the same text without the blank after it.
PRINT STR$(3); STR$(-3.25); STR$(.001); STR$(1 / 3#); "|" ' expect:  3-3.25 .001 .3333333333333333|
x = 5: PRINT STR$(x); STR$(-x); LEN(STR$(x)) ' expect:  5-5 2 
' A negative zero that a computation makes (-2 * 0, FIX(-.5)) shows as 0.
n = -2: z = n * 0: z# = n * 0#: PRINT z; z#; n * 0; FIX(n / 10); "["; STR$(z); "]" ' expect:  0  0  0  0 [ 0]
WRITE z, FIX(n / 10), z# ' expect: 0,0,0
