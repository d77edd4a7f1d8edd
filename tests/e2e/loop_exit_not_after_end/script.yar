Let, tries, 0
retry:
RunAndWait, setup.exe
IfEq, ERRORLEVEL, 0, Jump, ok
Add, tries, 1
IfLt, tries, 3, Jump, retry
Say, gave up
Quit
ok:
Say, done
