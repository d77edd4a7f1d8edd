Run, setup
Show, x
Check, ERRORLEVEL
Exec, job
Show, y
Check, ERRORLEVEL
Exec, job2
Check, ERRORLEVEL
