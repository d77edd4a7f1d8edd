Notice
Setup, starting
loop:
IfEq, a, 1, Jump, out
IfEq, b, 1, Jump, loop
Jump, done
out:
RunAndWait, setup.exe
IfNe, ERRORLEVEL, 0, Say, failed
done:
Say, bye
