' PRINT USING with the format at run time: digits, point, commas, signs, $$, **, **$,
' exponents, string fields, literal text and _, a value too wide, the format used
' again from its start for the items that outlast its fields.
PRINT USING "##.##"; 3.14159; -2.5; .5; 123.456 ' expect:  3.14-2.50 0.50%123.46
PRINT USING "#.##"; -.5; .005 ' expect: -.500.00
' A SINGLE or DOUBLE is rounded from the decimal digits it shows, not from its binary
' value (the single nearest to .35 is .3499999940...); a value whose first digit is
' beyond the field's last place shows as 0.
PRINT USING "#.# "; .15; .35; .45; .35#; .05; .95 ' expect: 0.2 0.4 0.5 0.4 0.0 1.0 
PRINT USING "###.## "; 2.675; 1.005; 99.995; 1 / 3; 12.344 ' expect:   2.68   1.01 100.00   0.33  12.34 
x! = 1.115: y# = 2.675#: PRINT USING "#.##"; x!; y#; 7 ' expect: 1.122.687.00
PRINT USING "###,###.#"; 1234567.89#; 12.5 ' expect: %1,234,567.9     12.5
PRINT USING "+##.#"; 5; -5: PRINT USING "##.#-"; 5; -5: PRINT USING "##.#+"; 5; -5 ' expect:  +5.0 -5.0 ' expect:  5.0  5.0- ' expect:  5.0+ 5.0-
PRINT USING "$$###.##"; 12.5; -12.5 ' expect:   $12.50 -$12.50
PRINT USING "**####.##"; 12.5: PRINT USING "**$###.##"; 12.5 ' expect: ****12.50 ' expect: ***$12.50
PRINT USING "##.##^^^^"; 1234.5; .000123; 0: PRINT USING "+.###^^^^"; -12345 ' expect:  1.23E+03 1.23E-04 0.00E+00 ' expect: -.123E+05
f$ = "Total: ###  Name: &!": PRINT USING f$; 42; "Bob"; "xyz" ' expect: Total:  42  Name: Bobx
PRINT USING "[\  \]"; "abcdefg"; "ab" ' expect: [abcd][ab  ]
PRINT USING "a_#b ##"; 5; 6 ' expect: a#b  5a#b  6
PRINT USING "###"; 12345; 1.5; 2.5 ' expect: %12345  2  3
PRINT USING "## "; 1; 2; 3;: PRINT "|" ' expect:  1  2  3 |
