Set, Count, 1
Show, HOMEDIR
