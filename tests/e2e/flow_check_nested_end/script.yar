IfEq, a, 1, Quit
Say, not one
