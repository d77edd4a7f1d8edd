IfEq, a, 0, Jump, x
IfEq, b, 0, Jump, y
Say, one
x:
Say, two
y:
Quit
Spare:
Say, spare
Return
