IfNoFile, setup.ini, Jump, install
Say, already installed
Quit
install:
Say, installing
Call, report
Quit
report:
Say, report
Return
