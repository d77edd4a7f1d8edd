If, a, eq, b, L1
Say, c
Goto, L2
L1:
Say, d
L2:
