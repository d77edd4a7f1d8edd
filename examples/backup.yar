; backup.yar: a weekly backup of a project folder with three generations.
;
; Generations: backup.1 is the newest, backup.3 the oldest. The oldest is
; removed, the others move up by one, and a fresh copy becomes backup.1. A
; lock file keeps two runs from overlapping.

Let, project, C:\\work\\project
Let, store, D:\\backup
Let, lock, %store%\\backup.lock
Let, generation, 3

IfFile, %lock%, Jump, locked
AppendLine, %lock%, %LOGIN% %YEAR%-%MONTH%-%DAY% %HOUR%:%MINUTE%

; Drop the oldest generation, move the others up.
IfFile, %store%\\backup.3, RemoveDir, %store%\\backup.3, 1
shift:
Let, older, %generation%
Subtract, generation, 1
IfFile, %store%\\backup.%generation%, Call, ShiftOne
IfGt, generation, 1, Jump, shift

MakeDir, %store%\\backup.1
IfNe, ERRORLEVEL, 0, Jump, no_target
RunAndWait, xcopy "%project%" "%store%\\backup.1" /e /i /q
IfNe, ERRORLEVEL, 0, Call, CopyProblem
GetSize, lock_size, %lock%
IfLe, lock_size, 0, Call, LockLost
DeleteFile, %lock%
Say, Backup of %project% done (%SCREENWIDTH%x%SCREENHEIGHT%, %TICKS% ms since start).
Quit

no_target:
DeleteFile, %lock%
Say, The backup folder %store%\\backup.1 cannot be created.
Quit, 2

locked:
Message, retrycancel, Backup, Another backup is running (see %lock%).
IfEq, ERRORLEVEL, 4, Run, %SCRIPTDIR%\\backup.cmd
Quit, 1

; ShiftOne: backup.<generation> becomes backup.<older>.
ShiftOne:
MoveFile, %store%\\backup.%generation%, %store%\\backup.%older%
IfNe, ERRORLEVEL, 0, Call, CopyProblem
Return

CopyProblem:
AppendLine, %store%\\problems.txt, %YEAR%-%MONTH%-%DAY%: step failed, ERRORLEVEL %ERRORLEVEL%
Return

LockLost:
Say, The lock file %lock% vanished during the backup.
Return
