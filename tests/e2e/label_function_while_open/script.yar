Gosub, F1
Gosub, F2
Exit
F1:
L1:
If, a, eq, b, X
Say, a
F2:
Say, b
Return
