; installer with retries and rollback
Let, tries, 0
Let, target, %ProgramFiles%\\MyApp
Splash, Setup, Installing MyApp...
retry:
Add, tries, 1
RunAndWait, "%SCRIPTDIR%\\setup.exe" /quiet /log:"%TEMP%\\setup.log", %SCRIPTDIR%
IfEq, ERRORLEVEL, 0, Jump, installed
IfLt, tries, 3, Jump, retry
SplashOff
Message, error, Setup, Installation failed after %tries% tries (code %ERRORLEVEL%).
Jump, rollback
installed:
CopyFile, %SCRIPTDIR%\\app.ini, %target%\\app.ini, 1
IfNe, ERRORLEVEL, 0, Jump, rollback
WriteIni, %target%\\app.ini, main, installed, %YEAR%-%MONTH%-%DAY%
WriteStore, USER, Software\\MyApp, Path, TEXT, %target%
IfNe, ERRORLEVEL, 0, Jump, rollback
SplashOff
Say, MyApp is installed in %target%.
Quit
rollback:
RemoveDir, %target%, 1
DeleteStore, USER, Software\\MyApp
Say, Setup rolled back.
Quit, 1
