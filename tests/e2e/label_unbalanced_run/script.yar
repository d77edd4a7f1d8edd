If, a, eq, b, L1
Goto, L2
Goto, L3
L1:
L2:
L3:
L1:
Say, a
L5:
Say, b
If, a, ne, b, L5
