Call, Prepare
Call, Copy
Say, done
Quit
Prepare:
RunAndWait, prepare.exe
IfNe, ERRORLEVEL, 0, Jump, fail
Return
Copy:
RunAndWait, copy.exe
IfNe, ERRORLEVEL, 0, Jump, fail
Return
fail:
Say, failed
Quit
