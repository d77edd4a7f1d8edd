If, a, eq, b, L1
Say, c
L1:
