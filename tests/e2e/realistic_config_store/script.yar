; configuration
ReadIni, port, %APPDATA%\\app\\app.ini, net, port, 8080
IfNe, ERRORLEVEL, 0, Say, No port set; using %port%
ReadStore, dir, USER, Software\\App, Folder
IfNe, ERRORLEVEL, 0, Let, dir, C:\\App
IfNoFile, %dir%\\app.exe, Jump, absent
GetAttrib, attr, %dir%\\app.exe
SetAttrib, %dir%\\app.exe, +R
DeleteIni, %APPDATA%\\app\\app.ini, old
MoveFile, %dir%\\new.log, %dir%\\old.log, 1
Let, CLIPBOARD, %dir%
Notice
Config, Port %port%\, folder %dir%
Quit
absent:
Say, app.exe not found in %dir%
