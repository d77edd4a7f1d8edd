Let, i, 0
loop:
Add, i, 1
IfEq, i, 3, Jump, loop
Say, body
IfLt, i, 10, Jump, loop
Say, end
