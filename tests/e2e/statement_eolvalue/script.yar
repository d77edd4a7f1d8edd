Set, a, 1,2
Set, b,
Set, c
