' shapes.bas: graphics under X.
'
' Opens a 640 x 480 window with 24-bit colour, draws lines, boxes, circles, a flood
' fill, single pixels and the JPEG picture shapes.jpg (halved), then waits for a key
' (typed into the window or the terminal) and ends.
' Run it from this folder, so that shapes.jpg is found:
'   tlc shapes.bas -o shapes && ./shapes
' In the 24-bit modes a colour is a number &HRRGGBB: red, green and blue, 0 to 255 each.

CONST BACKGROUND = &H202040
CONST WHITE = &HFFFFFF
CONST RED = &HFF0000
CONST GREEN = &H00FF00
CONST YELLOW = &HFFFF00

PRINT "Drawing in a window: press a key to end."
SCREEN 11

' The whole screen, filled.
LINE (0, 0)-(639, 479), BACKGROUND, BF

' A frame, a filled red box inside it and a yellow circle filled with green.
LINE (20, 20)-(300, 220), WHITE, B
LINE (40, 40)-(140, 140), RED, BF
CIRCLE (220, 90), 50, YELLOW
PAINT (220, 90), GREEN

' A fan of lines in shades of blue.
FOR i = 0 TO 15
    LINE (20, 460)-(20 + i * 18, 250), i * 16 + 15
NEXT i

' A row of white pixels, every fourth one.
FOR x = 40 TO 280 STEP 4
    PSET (x, 200), WHITE
NEXT x

' The picture at half size (320 x 240) in the lower right quarter.
PICTURE "shapes.jpg", 310, 230, 2

' The window closes when the program ends.
k$ = WAITKEY$(1)
END
