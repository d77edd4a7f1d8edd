Run, job
Check, ERRORLEVEL
Run, job2
Check, ERRORLEVEL
