' Every error a statement has where its parse can go on, and none that follows only
' from another: a block whose opening statement failed still takes its closer, and a
' closer that failed still closes its block.
PRINT "a" + 1; LEN(5) ' error col 11: type mismatch ' error col 16: type mismatch
x$ = "a" * "b" ' error col 10: * needs numbers
FOR i = 1 TO "z" ' error col 14: a number is needed here
NEXT i
WHILE (1 ' error col 10: expected ')'
WEND
IF (1 THEN ' error col 7: expected ')'
ELSE
END IF
SELECT CASE ( ' error col 15: expected an expression
CASE 1
END SELECT
DO UNTIL * ' error col 10: expected an expression
LOOP
DO
LOOP WHILE ( ' error col 14: expected an expression
FOR j = 1 TO 2
IF j = ) THEN ' error col 8: expected an expression
NEXT j
FOR k = 1 TO 2
NEXT 5 ' error col 6: expected the name of the FOR's variable K
x = 1 + _ ' error col 9: cannot be continued with _
POKE 1, 2 ' error col 1: POKE is not available in this language
y = PEEK(0) ' error col 5: PEEK is not available in this language
SELECT CASi ' error col 8: expected CASE
END SELECT
SELECT CASE 1
CASE 1
END SELECT
