; maintenance.yar: the nightly maintenance of the Ledger shop server.
;
; Run by the task scheduler at night, with the folder of the settings as
; its only argument (maint.ini in the script's folder without one):
;   1. stop the Ledger service and close the Ledger window,
;   2. copy every database named in dblist.txt into a dated backup folder,
;   3. keep only the newest generations of backup folders,
;   4. run the database check and read the errors out of its report,
;   5. start the service again and record the night's result.
; Every step writes a line to the log; a step that fails is counted, and the
; operator gets a message box in the morning when anything failed.
;
; Settings (maint.ini, section [ledger]): data, backups, generations, tools.
; The last good run is kept in the store under USER Software\Ledger\Nightly.

Let, settings, %SCRIPTDIR%\\maint.ini
Let, argc, %0%
IfGt, argc, 0, Let, settings, %1%\\maint.ini
Let, service, ledgerd.exe
Let, failures, 0
Let, warnings, 0
Let, saved_count, 0
Let, saved_bytes, 0
Let, error_count, 0
Let, check_code, 0
Let, check_text, not run
Let, log_text, 
Let, today, %YEAR%-%MONTH%-%DAY%
Let, log_file, %TEMPDIR%\\ledger-nightly.log

; ---- settings ----------------------------------------------------------
ReadIni, data_dir, %settings%, ledger, data, C:\\Ledger\\data
ReadIni, backup_root, %settings%, ledger, backups
IfNe, ERRORLEVEL, 0, Let, backup_root, D:\\LedgerBackup
ReadIni, generations, %settings%, ledger, generations, 5
ReadIni, tools, %settings%, ledger, tools, C:\\Ledger\\bin
IfLt, generations, 2, Let, generations, 2
IfGt, generations, 30, Let, generations, 30
Let, backup_dir, %backup_root%\\%today%

; A lock file keeps two nights from running over each other.
Let, lock, %backup_root%\\nightly.lock
IfFile, %lock%, Jump, locked
AppendLine, %lock%, %MACHINE% %LOGIN% %HOUR%:%MINUTE%
IfNe, ERRORLEVEL, 0, Jump, no_backup_root

; A log of more than a megabyte is moved aside first.
GetSize, log_size, %log_file%
IfNe, ERRORLEVEL, 0, Let, log_size, 0
IfGt, log_size, 1048576, MoveFile, %log_file%, %log_file%.old, 1
Let, log_text, ==== nightly maintenance %today% ====
Call, Log
Splash, Ledger maintenance, Stopping the service...

; ---- 1. stop the service -----------------------------------------------
IfNoProcess, %service%, Jump, service_stopped
EndProcess, %service%
WaitProcessEnd, %service%, 60
IfEq, ERRORLEVEL, 0, Jump, service_stopped
; The service did not stop by itself: stop it the hard way.
RunAndWait, taskkill /f /im %service%, %SYSDIR%
Let, kill_code, %ERRORLEVEL%
IfEq, kill_code, 0, Let, log_text, service stopped by force
IfNe, kill_code, 0, Let, log_text, service does not stop (taskkill %kill_code%)
Call, Log
IfProcess, %service%, Call, ServiceStuck
service_stopped:
IfWindow, Ledger, , CloseWindow, Ledger
WaitClose, Ledger, , 10
IfNe, ERRORLEVEL, 0, Call, WindowStillOpen

; ---- 2. copy the databases ---------------------------------------------
Splash, Ledger maintenance, Copying the databases...
IfNoFile, %backup_dir%, MakeDir, %backup_dir%
IfNoFile, %backup_dir%, Jump, no_backup_dir
Let, line_no, 0
next_database:
Add, line_no, 1
Let, list_read, 1
ReadLine, db_line, %data_dir%\\dblist.txt, %line_no%
IfEq, ERRORLEVEL, 0, Let, list_read, 0
IfNe, list_read, 0, Jump, database_done
Trim, db_line, db_line
Left, first_char, db_line, 1
; Empty lines and lines starting with # are comments of the list.
IfEq, db_line, , Jump, database_done
IfEq, first_char, #, Jump, database_done
Call, SaveDatabase
database_done:
IfEq, list_read, 0, Jump, next_database
Let, log_text, %saved_count% databases saved, %saved_bytes% bytes
Call, Log

; ---- 3. old generations ------------------------------------------------
; The store remembers the backup folders of the last nights, newest first,
; as night1 ... night<generations>: the oldest one goes, the others move
; down by one and tonight's folder becomes night1.
ReadStore, dropped, USER, Software\\Ledger\\Nightly, night%generations%
IfNe, ERRORLEVEL, 0, Jump, nothing_dropped
IfNoFile, %dropped%, Jump, nothing_dropped
RemoveDir, %dropped%, 1
IfNe, ERRORLEVEL, 0, Call, CountFailure
Let, log_text, removed the old backup %dropped%
Call, Log
nothing_dropped:
Let, g, %generations%
shift_night:
Let, newer, %g%
Subtract, newer, 1
ReadStore, moved, USER, Software\\Ledger\\Nightly, night%newer%
IfNe, ERRORLEVEL, 0, Let, moved,
WriteStore, USER, Software\\Ledger\\Nightly, night%g%, TEXT, %moved%
Subtract, g, 1
IfGt, g, 1, Jump, shift_night
WriteStore, USER, Software\\Ledger\\Nightly, night1, TEXT, %backup_dir%

; The backup folder gets a list of what it holds.
Let, i, 0
IfEq, saved_count, 0, Jump, contents_written
next_saved:
Add, i, 1
Trim, this_saved, saved%i%
AppendLine, %backup_dir%\\contents.txt, %i%. %this_saved%
IfLt, i, %saved_count%, Jump, next_saved
contents_written:

; ---- 4. database check -------------------------------------------------
Splash, Ledger maintenance, Checking the databases...
DeleteFile, %TEMPDIR%\\ledger-check.txt
RunAndWait, %tools%\\ledgercheck.exe /all /report:%TEMPDIR%\\ledger-check.txt, %data_dir%
Let, check_code, %ERRORLEVEL%
Call, ClassifyCheck
IfLt, check_code, 1, Jump, report_read
; The report holds lines such as "12 ERROR orders: index broken".
Let, r, 0
next_report_line:
Add, r, 1
Let, report_read, 1
ReadLine, report_line, %TEMPDIR%\\ledger-check.txt, %r%
IfEq, ERRORLEVEL, 0, Let, report_read, 0
IfNe, report_read, 0, Jump, report_line_done
Find, error_at, report_line, ERROR
IfEq, error_at, 0, Jump, report_line_done
Add, error_count, 1
Eval, text_at, 6+%error_at%
Mid, error_text, report_line, %text_at%
Replace, error_text, error_text, \t, /
Let, log_text, check: %error_text%
Call, Log
report_line_done:
IfEq, report_read, 0, Jump, next_report_line
report_read:

; ---- 5. start again ----------------------------------------------------
SplashOff
Let, started, 0
Run, %tools%\\%service%, %data_dir%
IfNe, ERRORLEVEL, 0, Jump, start_checked
WaitProcess, %service%, 120
IfEq, ERRORLEVEL, 0, Let, started, 1
start_checked:
IfEq, started, 1, Jump, start_ok
Add, failures, 1
Let, log_text, THE SERVICE DOES NOT START
Jump, start_logged
start_ok:
Let, log_text, service started
start_logged:
Call, Log
DeleteFile, %lock%
WriteIni, %settings%, last, date, %today%
WriteIni, %settings%, last, check, %check_text%
WriteIni, %settings%, last, failures, %failures%
IfGt, failures, 0, Jump, bad_night
WriteStore, USER, Software\\Ledger\\Nightly, LastGood, TEXT, %today%
Let, log_text, night done: %saved_count% saved, check %check_text%, %warnings% warning(s)
Call, Log
Quit

bad_night:
Let, log_text, night done with %failures% failure(s)
Call, Log
Message, warning, Ledger maintenance, %failures% step(s) of the night failed; see %log_file%.
Quit, 1

no_backup_dir:
DeleteFile, %lock%
Message, error, Ledger maintenance, The folder %backup_dir% cannot be created.
Quit, 4

no_backup_root:
Message, error, Ledger maintenance, %backup_root% cannot be written.
Quit, 5

locked:
Message, error, Ledger maintenance, %lock% is there: another night still runs?
Quit, 6

; ---- subroutines -------------------------------------------------------

; Log: appends log_text to the log, with the time.
Log:
AppendLine, %log_file%, %HOUR%:%MINUTE%:%SECOND% %log_text%
Return

; CountFailure: one more failed step.
CountFailure:
Add, failures, 1
Let, log_text, step failed (ERRORLEVEL %ERRORLEVEL%)
Call, Log
Return

; SaveDatabase: copies the database db_line of the list into the backup
; folder, keeps it read-only there and remembers its name in saved<n>.
SaveDatabase:
Let, db_file, %data_dir%\\%db_line%
IfNoFile, %db_file%, Jump, database_missing
CopyFile, %db_file%, %backup_dir%\\%db_line%, 1
IfNe, ERRORLEVEL, 0, Jump, copy_failed
SetAttrib, %backup_dir%\\%db_line%, +R
GetSize, db_size, %db_file%
Add, saved_bytes, %db_size%
Add, saved_count, 1
Let, saved%saved_count%, %db_line%
Return
copy_failed:
Call, CountFailure
Return
database_missing:
Add, warnings, 1
Let, log_text, %db_line% is in the list but not in %data_dir%
Call, Log
Return

; ClassifyCheck: check_text from the exit code of the check.
ClassifyCheck:
IfNe, check_code, 0, Jump, check_not_clean
    Let, check_text, clean
    Jump, check_classified
check_not_clean:
IfNe, check_code, 1, Jump, check_not_warnings
    Let, check_text, warnings only
    Add, warnings, 1
    Jump, check_classified
check_not_warnings:
IfNe, check_code, 2, Jump, check_failed
    Let, check_text, repaired
    Add, warnings, 1
    Jump, check_classified
check_failed:
    Let, check_text, FAILED with code %check_code%
    Add, failures, 1
check_classified:
Let, log_text, check result: %check_text%
Call, Log
Return

; ServiceStuck: the service runs on after taskkill: give up.
ServiceStuck:
Let, log_text, the service still runs: nothing was saved
Call, Log
DeleteFile, %lock%
Message, error, Ledger maintenance, The Ledger service could not be stopped.
Quit, 3

; WindowStillOpen: the Ledger window does not close: say so and go on.
WindowStillOpen:
Add, warnings, 1
Let, log_text, the Ledger window did not close
Call, Log
Return
