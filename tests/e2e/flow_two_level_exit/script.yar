Let, i, 0
outer:
Let, j, 0
inner:
IfEq, j, %i%, Jump, found
Add, j, 1
IfLt, j, 5, Jump, inner
Add, i, 1
IfLt, i, 5, Jump, outer
Say, none
Quit
found:
Say, found
