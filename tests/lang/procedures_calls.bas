' SUB and FUNCTION: calls with and without CALL, arguments by reference and by value,
' typed parameters, local, STATIC and shared variables, EXIT SUB; definitions may
' follow their use, and the program's statements may follow the definitions.
DECLARE SUB twice (n)
DECLARE FUNCTION area! (w AS INTEGER, h%)
DIM SHARED total AS LONG
DIM a(3), s$(2)
x = 5: twice x: PRINT x ' expect:  10 
CALL twice(x): PRINT x ' expect:  20 
' In parentheses, or as an expression, a variable is passed by value.
twice (x): CALL twice((x)): twice x + 0: PRINT x ' expect:  20 
' An element by reference: the one its subscript named at the call.
a(2) = 3: twice a(2): i = 2: CALL twice(a(i)): PRINT a(2) ' expect:  12 
SUB exchange (p, q)
    t = p: p = q: q = t
END SUB
a(1) = 6: i = 1: exchange a(i), i: PRINT a(1); i; a(6) ' expect:  1  6  0 
PRINT area(3, 4) ' expect:  6 
FUNCTION area! (w AS INTEGER, h%)
    area = w * h% / 2
END FUNCTION
SUB twice (n)
    n = n * 2
END SUB
' A local is fresh at every call, a STATIC one keeps its value, a shared one is the program's.
CALL count: count: count ' expect:  1  1  1 /  1  2  2 /  1  3  3 / 
SUB count
    STATIC calls
    calls = calls + 1: fresh = fresh + 1: total = total + 1
    PRINT fresh; calls; total; "/ ";
    IF calls = 3 THEN PRINT
END SUB
k = 7: showk: PRINT k ' expect:  0  7 
SUB showk
    PRINT k;
END SUB
' EXIT SUB from inside loops leaves no FOR record behind: the caller's loop goes on.
FOR o = 1 TO 3: leave o: NEXT: PRINT ' expect:  1  2  3 
SUB leave (n)
    FOR i = 1 TO 5
        FOR j = 1 TO 5
            IF j = n THEN PRINT n;: EXIT SUB
        NEXT
    NEXT
END SUB
' FUNCTION values anywhere in an expression; a condition's call runs at every test.
FUNCTION half (v)
    half = v / 2
END FUNCTION
PRINT half(half(8)) + half(2) ' expect:  3 
v = 64: n = 0: WHILE half(v) >= 1: v = half(v): n = n + 1: WEND: PRINT n; " "; v ' expect:  6   1 
DO: v = v + 1: LOOP UNTIL half(v) > 3: PRINT v ' expect:  7 
IF half(10) = 5 AND half(4) = 2 THEN PRINT "both" ' expect: both
FUNCTION greet$ (who$)
    greet$ = "hi " + who$
END FUNCTION
PRINT greet$("ann") + "/" + greet$(UCASE$("bo")) ' expect: hi ann/hi BO
IF greet$("x") = "hi x" THEN PRINT "same" ' expect: same
' Strings by reference; a FUNCTION that sets no value gives 0.
FUNCTION nothing
END FUNCTION
SUB shout (t$)
    t$ = UCASE$(t$) + "!"
END SUB
s$(1) = "hey": shout s$(1): w$ = "ho": shout w$: PRINT s$(1); w$; nothing ' expect: HEY!HO! 0 
' A STATIC array keeps its elements (its DIM runs at the first call); another is fresh.
SUB keeper (v)
    STATIC kept()
    DIM kept(3), fresh(3)
    kept(1) = kept(1) + v: fresh(1) = fresh(1) + v: PRINT kept(1); fresh(1); " ";
END SUB
keeper 1: keeper 2: PRINT ' expect:  1  1   3  2  
' A FUNCTION that gives itself its value, at a statement's start, after THEN or ELSE
' or LET, does not call itself: it may have arrays of its own.
FUNCTION tally (v) STATIC
    DIM seen(3)
    seen(v) = seen(v) + 1
    IF v = 1 THEN tally = seen(1) ELSE LET tally = seen(v) * 10
    IF v = 3 THEN tally = -1: tally = -seen(3) - 1
END FUNCTION
PRINT tally(1); tally(1); tally(2); tally(3) ' expect:  1  2  10 -2 
' Labels are the procedure's own: GOSUB inside it, a label the program has too.
SUB local (n)
    GOSUB again
    PRINT n;: EXIT SUB
again:
    n = n * 10: RETURN
END SUB
local 4: GOSUB again: PRINT ' expect:  40  program
END
again: PRINT " program";: RETURN
