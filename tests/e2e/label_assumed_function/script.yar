Say, a
Exit
Sub:
Say, b
Return
