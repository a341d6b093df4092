' TYPE records and fixed-length strings used wrongly.
TYPE Pt
    x AS INTEGER
    x AS LONG ' error col 5: field X is defined twice
    s AS STRING ' error col 17: a field of a TYPE is a STRING * n
    w AS Nothing ' error col 10: expected a type
    name AS STRING * 4 ' error col 5: NAME is not available in this language
    y AS INTEGER
END TYPE
TYPE Other
    v AS DOUBLE
END TYPE
TYPE Pt ' error col 6: TYPE PT is defined twice
END TYPE
DIM p AS Pt, q AS Other, list(2) AS Pt, u AS Unknown ' error col 46: expected a type
p.z = 1 ' error col 1: TYPE PT has no field Z
p.x% = 1 ' error col 1: a record's field has no suffix: X
PRINT p ' error col 7: P is a record: name one of its fields (P.X)
p = q ' error col 5: type mismatch: a record of TYPE PT takes one of that TYPE, not OTHER
SWAP p, p.x ' error col 9: type mismatch: SWAP needs two records of one TYPE
READ p ' error col 6: READ takes a variable, not a whole record
list(1).z = 2 ' error col 9: TYPE PT has no field Z
PRINT list(1) ' error col 7: LIST is a record: name one of its fields
' The fields whose lines had an error are not reported again where they are used.
p.s = "a": p.w = 1: p.name = "n": list(0).name = "m": PRINT p.name; list(2).w
END TYPE ' error col 1: END TYPE without TYPE
