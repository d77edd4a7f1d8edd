Gosub, Sub
Check, ERRORLEVEL
End
Sub:
Exec, job
End
