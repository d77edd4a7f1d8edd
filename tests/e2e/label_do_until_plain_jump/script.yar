L1:
Say, a
Goto, L1
