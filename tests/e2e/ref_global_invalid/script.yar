Set, Count, 1
Set, Later, 2
Set, a-b, 3
