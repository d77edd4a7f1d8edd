Set, Count, 0
Top:
Gosub, Sub1
Run, tool
Check, ERRORLEVEL
Set, arr%Count%, 5
Show, PATH
IfGoto, Count, 3, Top
End
Sub1:
Set, Local, 1
End
