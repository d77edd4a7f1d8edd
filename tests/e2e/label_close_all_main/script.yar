Gosub, Sub
If, a, eq, b, X
Say, a
Sub:
Say, b
Return
