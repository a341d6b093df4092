' Arrays used wrongly, and arrays beyond what the runtime holds.
DIM a(3, 3), s(5), big(5000, 5000) ' error col 20: array BIG has 25010001 elements: the runtime holds 4,194,304
a(1) = 2 ' error col 1: array A has 2 dimensions, not 1
REDIM s(9) ' error col 7: array S keeps the bounds of its first DIM
OPTION BASE 1 ' error col 1: OPTION BASE after the first array
OPTION BASE 2 ' error col 13: OPTION BASE is 0 or 1
DIM t(3) AS STRING * 300 ' error col 22: STRING * 300 in an array: an element holds at most 254 characters
PRINT LBOUND(a, 3) ' error col 7: LBOUND of A: dimension 3 of 2
DIM r(5 TO 1) ' error col 5: array R: the lower bound 5 is above the upper bound 1
REDIM PRESERVE s(7) ' error col 7: REDIM PRESERVE is not available in this language
ERASE nothing ' error col 7: array NOTHING not declared
REDIM z ' error col 7: REDIM needs an array
h(1, 1, 1, 1, 1, 1, 1) = 1 ' error col 1: made by its first use would have 19487171 elements
DIM n9(1, 1, 1, 1, 1, 1, 1, 1, 1) ' error col 5: arrays have at most 8 dimensions
DIM e$(2): e$(1) = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" ' error col 20: a text of 255 characters: a string array's element holds 254
' The metacommand $DYNAMIC gives changeable bounds from the next line on, $STATIC takes
' them back; only a comment line holds one.
DIM before(3) ' $DYNAMIC
'$dynamic
'$STATIC
DIM after(3)
REDIM before(9): REDIM after(9) ' error col 7: array BEFORE keeps the bounds of its first DIM ' error col 24: array AFTER keeps the bounds
