Goto, SubD
Goto, SubW
Exit
SubD:
Say, a
If, a, eq, b, SubD
Return
SubW:
Say, b
Goto, SubW
