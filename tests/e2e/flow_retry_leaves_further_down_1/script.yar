Let, tries, 0
retry:
Add, tries, 1
RunAndWait, fetch.exe
IfEq, ERRORLEVEL, 0, Jump, fetched
IfLt, tries, 3, Jump, retry
Say, giving up
Quit
fetched:
Say, fetched
