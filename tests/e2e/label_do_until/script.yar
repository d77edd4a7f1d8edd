L1:
Say, a
If, a, ne, b, L1
