Exec, job
Check, ERRORLEVEL
Exec, job2
Show, x
Check, ERRORLEVEL
