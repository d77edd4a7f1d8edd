Set, Count, 1
Set, Later, 2
