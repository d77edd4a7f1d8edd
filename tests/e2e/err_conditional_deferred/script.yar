Set, a, 1
IfEq, a, 2, Exec, job
Check, ERRORLEVEL
