Say, a
Gosub, Sub1
If, a, eq, b, Skip
Gosub, Sub2
If, c, eq, d, Inner
Say, c
Goto, InnerEnd
Inner:
Say, d
InnerEnd:
Goto, Next
Skip:
Gosub, Sub3
Next:
Loop:
Say, e
Gosub, Sub1
If, e, ne, a, Loop
Exit
Sub1:
Say, a
Return
Sub2:
If, a, ne, b, S2end
Say, b
S2end:
Return
Sub3:
Poll:
Say, c
Goto, Poll
