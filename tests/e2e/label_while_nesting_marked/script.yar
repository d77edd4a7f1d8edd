A:
B:
Say, a
Goto, A
Goto, B
Say, b
