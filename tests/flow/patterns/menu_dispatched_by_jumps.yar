; pattern: a menu: a head label, tests jumping to handlers placed after the loop, each jumping back
menu:
Say, choose
IfEq, choice, 1, Jump, add
IfEq, choice, 2, Jump, remove
IfEq, choice, 3, Jump, leave
Say, unknown choice
Jump, menu
add:
Say, adding
Jump, menu
remove:
Say, removing
Jump, menu
leave:
Say, bye
