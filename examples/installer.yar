; installer.yar: installs a tool from a network share.
;
; It stops a running copy of the tool, copies the files, runs the vendor's
; setup program and checks ERRORLEVEL after every step that can fail. The
; install folder is remembered in the configuration store, so that a second
; run updates the same place.

Let, source, \\\\fileserver\\tools\\tally
Let, target, C:\\Program Files\\Tally
Let, store_key, Software\\Tally
Let, failures, 0
Let, start_hint, Tally is installed and running.

Splash, Tally setup, Preparing the installation...

; An earlier install may have chosen another folder.
ReadStore, previous, USER, %store_key%, Folder
IfNe, ERRORLEVEL, 0, Jump, fresh_install
Let, target, %previous%
fresh_install:

; The running tool holds its files open.
IfProcess, tally.exe, Call, StopTool
IfNoProcess, tallyd.exe, Jump, no_service
EndProcess, tallyd.exe
IfNe, ERRORLEVEL, 0, Call, CountFailure
WaitProcessEnd, tallyd.exe, 20
IfNe, ERRORLEVEL, 0, Call, CountFailure
no_service:

IfNoFile, %target%, MakeDir, %target%
IfNoFile, %target%, Jump, cannot_create

CopyFile, %source%\\tally.exe, %target%\\tally.exe, 1
IfNe, ERRORLEVEL, 0, Call, CountFailure
CopyFile, %source%\\tally.dat, %target%\\tally.dat
IfNe, ERRORLEVEL, 0, Call, CountFailure
CopyFile, %source%\\readme.txt, %target%\\readme.txt, 1

; The vendor's setup registers the file types; its exit code tells.
SplashOff
RunAndWait, %source%\\setup.exe /quiet /dir="%target%", %source%
IfEq, ERRORLEVEL, 0, Jump, setup_ok
Message, error, Tally setup, The vendor setup failed with code %ERRORLEVEL%.
Add, failures, 1
setup_ok:

; Start the service and wait until it runs.
Run, %target%\\tallyd.exe, %target%
IfNe, ERRORLEVEL, 0, Call, CountFailure
WaitProcess, tallyd.exe, 30
IfNe, ERRORLEVEL, 0, Call, CountFailure
IfNoProcess, tallyd.exe, Call, CountFailure
IfNoProcess, tally.exe, Let, start_hint, Tally is installed. Start it now?

IfGt, failures, 0, Jump, report_failures
WriteStore, USER, %store_key%, Folder, TEXT, %target%
WriteStore, USER, %store_key%, Installed, NUMBER, %YEAR%%MONTH%%DAY%
DeleteStore, USER, %store_key%\\Pending
Message, yesno, Tally setup, %start_hint%
IfEq, ERRORLEVEL, 6, Run, %target%\\tally.exe
Quit

report_failures:
Message, warning, Tally setup, %failures% step(s) failed. See the log.
Quit, 2

cannot_create:
Message, error, Tally setup, Cannot create %target%.
Quit, 3

; Subroutines

StopTool:
EndProcess, tally.exe
WaitProcessEnd, tally.exe, 10
IfNe, ERRORLEVEL, 0, Call, CountFailure
IfProcess, tally.exe, Jump, still_running
Return
still_running:
Message, warning, Tally setup, Tally is still running; please close it.
Add, failures, 1
Return

CountFailure:
Add, failures, 1
AppendLine, %TEMPDIR%\\tally-setup.log, step failed at %HOUR%:%MINUTE%
Return
