Exec, job
again:
Check, ERRORLEVEL
Run, x
IfGoto, a, 1, again
