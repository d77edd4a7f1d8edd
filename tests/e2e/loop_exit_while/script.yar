Let, a, 0
top:
Add, a, 1
IfEq, a, 3, Jump, out
Say, round %a%
Jump, top
out:
Say, done
Quit
