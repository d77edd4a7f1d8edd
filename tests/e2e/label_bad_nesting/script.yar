Goto, L2
If, a, eq, b, L1
Say, a
L2:
Say, b
L1:
Say, c
L3:
Say, d
Goto, L3
L4:x
my-label:
Say, e
