' test
PRINT "Hello"; " world"
x = 3: y% = 7.6
PRINT x * 2 + y%, -2 ^ 2
FOR i = 1 TO 3: PRINT i;: NEXT
PRINT
FOR i = 10 TO 1 STEP -3
  PRINT i;
NEXT i
PRINT
FOR i = 5 TO 1: PRINT "never": NEXT
n = 3
FOR i = 1 TO n STEP 0.5: PRINT i;: NEXT: PRINT
a$ = "abc"
IF a$ = "abc" AND n > 2 THEN PRINT "yes" ELSE PRINT "no"
IF a$ = "abd" OR a$ = "abc" THEN PRINT "str or"
DIM arr(1 TO 5)
FOR i = 1 TO 5: arr(i) = i * i: NEXT
PRINT arr(3); LEFT$(a$, 2); MID$(a$, 2); LEN(a$); 7 \ 2; 7 MOD 3
SELECT CASE n
CASE 1, 2: PRINT "small"
CASE 3 TO 5: PRINT "mid"
CASE ELSE: PRINT "big"
END SELECT
k = 0
DO
  k = k + 1
  IF k = 4 THEN EXIT DO
LOOP
PRINT k
WHILE k > 0: k = k - 1: WEND
PRINT k
GOSUB 100
FOR i = 1 TO 10
  IF i = 3 THEN EXIT FOR
NEXT
PRINT "i="; i
READ d$, e
PRINT d$; e
DATA hello, 42
END
100 PRINT "sub": RETURN
