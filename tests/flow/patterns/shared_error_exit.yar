; pattern: several subroutines jump to one shared error exit that ends the script
Call, Prepare
Call, Install
Say, all done
Quit
Prepare:
Say, preparing
IfNoFile, base.dat, Jump, fatal
Return
Install:
Say, installing
IfNe, result, 0, Jump, fatal
Return
fatal:
Say, fatal error
Quit, 9
