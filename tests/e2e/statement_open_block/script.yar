If, a, eq, b, L1
Say, a
L1:
Loop
Say, b
If, a, ne, b, L1
