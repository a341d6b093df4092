#!/bin/sh
# Writes a source program of about LINES lines (default 20000) to standard output, for
# the compile-speed benchmark: blocks of ordinary statements (assignments with mixed
# expressions, strings, IF blocks, FOR, WHILE, DO, SELECT CASE, GOSUB, PRINT, DATA and
# READ) repeated with fresh labels, over a few hundred variables that are used again.
# The program also runs: it prints one checksum and ends.
# Usage: bench/compile/make_program.sh [LINES]
set -eu
LINES=${1:-20000}
awk -v lines="$LINES" 'BEGIN {
  print "\x27 Generated for the compile-speed benchmark."
  print "DIM counts(100) AS INTEGER"
  print "DIM total AS LONG, tag AS STRING * 12"
  print "total = 0"
  n = 4
  for (b = 0; n < lines - 2; b++) {
    v = "v" (b % 300); w = "w" ((b * 7) % 300); s = "s" (b % 200) "$"
    print "\x27 block " b
    print v " = " b " * 3 + " w " / 7 - (" b " MOD 5) ^ 2"
    print s " = LEFT$(\"block\" + STR$(" b "), 10) + MID$(\"abcdef\", 2, 3)"
    print "IF " v " > " w " AND " s " <> \"x\" THEN"
    print "    total = total + 1"
    print "ELSEIF " v " = " w " THEN"
    print "    total = total - 1"
    print "ELSE"
    print "    total = total + LEN(" s ")"
    print "END IF"
    print "FOR i = 1 TO 3"
    print "    counts(i) = counts(i) + i * " (b % 9)
    print "NEXT i"
    print "k = 0"
    print "WHILE k < 2"
    print "    k = k + 1: " w " = " w " + k"
    print "WEND"
    print "DO"
    print "    k = k - 1"
    print "LOOP UNTIL k <= 0"
    print "SELECT CASE " b " MOD 4"
    print "CASE 0"
    print "    tag = \"zero\""
    print "CASE 1, 2"
    print "    tag = UCASE$(\"one or two\")"
    print "CASE IS > 2"
    print "    tag = \"more\""
    print "END SELECT"
    print "GOSUB sub" b
    print "GOTO after" b
    print "sub" b ":"
    print "    total = total + INSTR(tag, \"o\")"
    print "    RETURN"
    print "after" b ":"
    print "DATA " b ", \"item " b "\""
    print "READ x, item$"
    print "total = total + x"
    n += 37
  }
  print "PRINT total"
  print "END"
}'
