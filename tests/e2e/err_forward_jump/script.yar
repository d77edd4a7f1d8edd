Run, a
IfGoto, x, 1, skip
Run, b
skip:
Check, ERRORLEVEL
