Let, tries, 0
Call, fetch
Say, done
Quit
fetch:
Add, tries, 1
ReadLine, answer, status.txt, 1
IfEq, answer, ok, Jump, fetched
IfLt, tries, 3, Jump, fetch
Say, gave up
fetched:
Return
