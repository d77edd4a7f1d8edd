Let, i, 0
top:
Say, head
inner:
Add, i, 1
Say, body
IfLt, i, 5, Jump, top
Say, end
