Top:
Say, a
If, a, eq, b, Skip
Say, b
Skip:
If, c, ne, d, Top
Exit
