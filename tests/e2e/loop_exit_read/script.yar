Let, n, 1
list_next:
ReadLine, line, list.txt, %n%
IfNe, ERRORLEVEL, 0, Jump, list_done
Say, %line%
Add, n, 1
Jump, list_next
list_done:
Say, %n% lines
Quit
