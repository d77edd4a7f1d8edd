Set, Count, 0
Run, tool
Check, ERRORLEVEL
