If, a, eq, b, L
Say, c
If, c, eq, d, L
Say, d
L:
