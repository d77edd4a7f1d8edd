Call, Init
Call, Greet
Quit
Init:
Let, name, Joe
Let, own, 1
Return
Greet:
Say, Hello %name%
Let, own, 2
Let, tmp, %own%
Say, %tmp%
Return
