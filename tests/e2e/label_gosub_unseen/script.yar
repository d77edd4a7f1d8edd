Say, a
Goto, Sub
Say, b
Exit
Sub:
Say, c
Return
