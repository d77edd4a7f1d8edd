Let, n, 0
Let, mode, %1%
IfEq, mode, quick, Jump, tally
tally:
Say, pass %n%
IfEq, n, 2, Jump, done
tally:
Add, n, 1
Jump, tally
done:
Say, end
