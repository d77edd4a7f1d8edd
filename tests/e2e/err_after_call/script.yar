Gosub, Copy
Check, ERRORLEVEL
End
Copy:
Show, x
Run, job
Gosub, Tidy
End
Tidy:
Show, y
Gosub, Last
End
Last:
Exec, job2
