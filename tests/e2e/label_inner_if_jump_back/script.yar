L1:
If, a, eq, b, L2
Say, c
Goto, L1
L2:
L3:
Say, d
Goto, L3
