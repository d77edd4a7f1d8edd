; a blank before the first comma leaves the variable name empty
Let , total , 5
Add, , 1
Let, 2nd, two
Let, ok, fine
Say, %ok%
