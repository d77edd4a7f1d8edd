IfEq, a, 0, Jump, skip
IfEq, b, 0, Jump, skip
IfEq, c, 1, Jump, one
IfEq, c, 2, Jump, two
Say, other
Jump, skip
one:
Say, one
Jump, skip
two:
Say, two
skip:
Say, end
