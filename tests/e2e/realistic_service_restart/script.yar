; restart a service process, with a retry subroutine
Let, attempts, 0
IfProcess, srv.exe, Call, StopIt
Call, StartIt
IfNe, ERRORLEVEL, 0, Jump, bad
Say, srv is up
Quit
StopIt:
EndProcess, srv.exe
WaitProcessEnd, srv.exe, 20
Return
StartIt:
Add, attempts, 1
Run, srv.exe -d, C:\\srv
WaitProcess, srv.exe, 5
IfEq, ERRORLEVEL, 0, Return
IfLt, attempts, 3, Jump, StartIt
Return
bad:
Say, srv did not start after %attempts% attempts
Quit, 1
