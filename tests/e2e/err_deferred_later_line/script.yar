Exec, job
next:
; a comment

Check, ERRORLEVEL
Exec, job2
again:
Show, x
Check, ERRORLEVEL
