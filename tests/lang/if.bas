' One-line and block IF, with numeric and text conditions.
x = 2: IF x = 2 THEN PRINT "a"; : PRINT "b" ELSE PRINT "c" ' expect: ab
PRINT ' expect:
x = 3: IF x = 2 THEN PRINT "a" ELSE PRINT "c" ' expect: c
x = 1: y = 2: IF x = 1 THEN IF y = 3 THEN PRINT "a" ELSE PRINT "b" ' expect: b
FOR x = 1 TO 5
IF x = 1 THEN
PRINT "one";
ELSEIF x = 2 THEN
PRINT "two";
ELSEIF x = 3 THEN
PRINT "three";
ELSE
PRINT "more";
END IF
NEXT
PRINT ' expect: onetwothreemoremore
x = 5: IF x > 3 GOTO 20
PRINT "no"
20 PRINT "yes" ' expect: yes
x = 5: IF x > 9 THEN 30 ELSE 40
30 PRINT "no"
40 PRINT "else" ' expect: else
a$ = "y": IF a$ = "y" OR a$ = "Y" THEN PRINT "yes" ' expect: yes
a$ = "y": n = 1: IF a$ = "y" AND n > 3 THEN PRINT "yes" ELSE PRINT "no" ' expect: no
' ENDIF, as other BASICs write it, closes a block IF as END IF does.
IF n = 1 THEN
    PRINT "endif" ' expect: endif
ENDIF
