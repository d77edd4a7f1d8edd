L1:
If, a, eq, b, L1
Say, c
Goto, L1
