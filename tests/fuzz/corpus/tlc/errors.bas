PRINT "a" + 1
x$ = 5
GOTO nowhere
FOR i = 1 TO 3
NEXT j
WEND
PRINT LEFT$("a")
foo bar
y = arr(3)
IF x THEN
DIM q AS INTEGER
q = 1: DIM q AS LONG
z = 1: DIM z AS INTEGER
PRINT "unterminated
x = _
