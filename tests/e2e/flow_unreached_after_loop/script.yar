; The main part ends with a do loop: the lines after a jump that no path
; reaches stand below it, behind an exit.
Say, start
Let, i, 0
Jump, again
Say, never
again:
Add, i, 1
IfLt, i, 3, Jump, again
