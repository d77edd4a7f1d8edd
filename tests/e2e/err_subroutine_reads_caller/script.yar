Run, setup
Gosub, Report
End
Report:
Check, ERRORLEVEL
Gosub, Inner
End
Inner:
Check, ERRORLEVEL
End
