IfEq, a, 1, Jump, done
Say, not one
Quit
done:
Say, one
