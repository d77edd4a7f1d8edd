Run, tool
Check, ERRORLEVEL
Exec, job
Show, x
