Gosub, SubD
Gosub, SubW
Exit
SubD:
Say, a
If, a, eq, b, SubD
Return
SubW:
Say, b
Goto, SubW
