; hello.yar: a small Yarvik version 2 script.
; It greets the user three times, then ends.

SetEnv, count, 0
again:
EnvAdd, count, 1
MsgBox, Hello number %count%
IfLess, count, 3, Goto, again
Exit
