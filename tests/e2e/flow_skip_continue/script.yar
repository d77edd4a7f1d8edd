Let, n, 0
next:
Add, n, 1
IfEq, n, 10, Jump, end
IfNoFile, part%n%.txt, Jump, next
Say, found %n%
IfEq, a, 1, Jump, next
Say, more
Jump, next
end:
Say, end
