Say, Hello %login%
Let, login, %1%
Let, day, Monday
IfEq, day, Monday, Say, start of the week
Say, %day% at %hour%
