' Arrays of several dimensions, TO bounds, LBOUND and UBOUND, ERASE, REDIM, and arrays
' made by their first use (0 to 10 in each dimension).
DIM a(2, 3), b(-1 TO 1, 1 TO 2, 0 TO 1, 5 TO 6)
FOR i = 0 TO 2: FOR j = 0 TO 3: a(i, j) = i * 10 + j: NEXT: NEXT
PRINT a(1, 2); " "; a(2, 3); " "; a(0, 0) ' expect:  12   23   0 
b(-1, 1, 0, 5) = 1: b(1, 2, 1, 6) = 2: b(0, 2, 1, 5) = 3
PRINT b(-1, 1, 0, 5); b(1, 2, 1, 6); b(0, 2, 1, 5); b(0, 1, 1, 5) ' expect:  1  2  3  0 
PRINT LBOUND(b, 1); UBOUND(b, 2); LBOUND(b, 4); UBOUND(b) ' expect: -1  2  5  1 
d = 3: PRINT LBOUND(b, d); UBOUND(b, d + 1) ' expect:  0  6 
' Subscripts are rounded before they are combined.
a(1, 2) = 0: a(1.4, 1.6) = 9: PRINT a(1, 2) ' expect:  9 
' One subscript that its computation makes a fraction is rounded (halves to even); an
' element written through it is the one read through it.
DIM v(10): FOR i = 0 TO 10: v(i) = i: NEXT
PRINT v(5 / 2); v(7 / 2); v(2.6); v(SQR(8)); v(i / 4 - .1); v(-(1 / 3)) ' expect:  2  4  3  3  3  0 
v(8 / 3) = 99: PRINT v(3); v(2) ' expect:  99  2 
' Bounds from variables; REDIM changes them.
n = 2: m = 3: DIM g$(1 TO n, m)
g$(2, 3) = "x": PRINT g$(2, 3); UBOUND(g$, 2) ' expect: x 3 
REDIM g$(0 TO 4, 1): g$(4, 1) = "y": PRINT g$(4, 1); g$(2, 3); UBOUND(g$); LBOUND(g$) ' expect: y 4  0 
ERASE a: PRINT a(2, 3) ' expect:  0 
' Used before its DIM in the source (a jump brings the DIM first).
GOTO dims
back: PRINT late(2, 1) ' expect:  5 
GOTO implicit
dims: DIM late(3, 4): late(2, 1) = 5: GOTO back
implicit:
im(10) = 4: sq(3, 10) = 1: PRINT im(10); sq(3, 10); UBOUND(im); UBOUND(sq, 2) ' expect:  4  1  10  10 
s$(7) = "s": PRINT s$(7) ' expect: s
' After the metacommand $DYNAMIC an array DIMmed with constant bounds may be given others
' by REDIM, as every array can whose bounds are variables; $STATIC ends it.
'$DYNAMIC
DIM dyn(5), dy2$(1 TO 2): dyn(5) = 1: REDIM dyn(1 TO 20): dyn(20) = 2: PRINT dyn(5); dyn(20); LBOUND(dyn); UBOUND(dyn) ' expect:  0  2  1  20 
REM $STATIC
DIM fixed(4): PRINT UBOUND(fixed) ' expect:  4 
