IfEq, a, 0, Jump, x
IfEq, b, 0, Jump, y
Say, one
x:
Say, two
y:
Call, Sub
Quit
Sub:
Say, s1
Return
Sub:
Say, s2
Return
