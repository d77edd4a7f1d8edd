Set, n, 0
top:
Check, ERRORLEVEL
Run, job
IfGoto, n, 0, top
