; pattern: a subroutine that retries by jumping to its own head
Call, Connect
Say, connected
Quit
Connect:
Say, connecting
IfNoProcess, server.exe, Jump, Connect
Say, server found
Return
