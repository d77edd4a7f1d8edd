Run, setup
Gosub, Report
End
Report:
Check, ERRORLEVEL
End
