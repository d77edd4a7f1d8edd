; pattern: a loop left from two nesting levels at once
outer:
Say, next folder
inner:
Say, next file
IfEq, found, 1, Jump, found_it
IfLt, file, 9, Jump, inner
Say, folder done
IfLt, folder, 5, Jump, outer
Say, nothing found
found_it:
Say, finished
