Let, code, 0
IfEq, a, 1, Jump, one
IfEq, b, 1, Jump, two
one:
Say, one
two:
Say, two
Quit
