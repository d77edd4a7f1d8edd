Let, step, 1
RunAndWait, unpack.exe
IfNe, ERRORLEVEL, 0, Jump, no_unpack
RunAndWait, install.exe
IfNe, ERRORLEVEL, 0, Jump, no_install
Say, installed
Quit
no_install:
Say, install failed
no_unpack:
Say, unpack failed
Quit
