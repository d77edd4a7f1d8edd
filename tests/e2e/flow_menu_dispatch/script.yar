menu:
ReadLine, choice, menu.txt, 1
IfEq, choice, 1, Jump, first
IfEq, choice, 2, Jump, second
IfEq, choice, q, Jump, done
Jump, menu
first:
Say, first
Jump, menu
second:
Say, second
Jump, menu
done:
Say, bye
