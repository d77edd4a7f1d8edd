Call, Start
IfNe, ERRORLEVEL, 0, Say, failed
Quit
Start:
WaitProcess, srv.exe, 5
IfEq, ERRORLEVEL, 0, Return
Say, not yet
Return
