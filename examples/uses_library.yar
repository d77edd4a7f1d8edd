; uses_library.yar: a nightly clean-up job built on common.yar.
;
; The include brings in the functions of common.yar; the calls below pass
; their arguments in arg1 and arg2 as common.yar expects and read its
; answers from result. All three get a value here, in the main part, so that
; the version-3 script declares them global and the included functions see
; them.
;
; cleanup.ini names the folders to clean in its section [folders] as dir1,
; dir2, ...; the list ends at the first key that is missing.

Include, common.yar

Let, log_file, cleanup.log
Let, settings, cleanup.ini
Let, keep_dir, kept
Let, removed, 0
Let, cleaned, 0
Let, failed, 0
Let, result, 0
Let, arg1, clean-up started
Let, arg2, %log_file%
Call, LogLine

; A log of more than 100000 bytes starts again; the old one is kept.
GetSize, log_size, %log_file%
IfNe, ERRORLEVEL, 0, Let, log_size, 0
IfGt, log_size, 100000, MoveFile, %log_file%, cleanup.old, 1

Let, arg1, %keep_dir%
Call, EnsureFolder
IfNe, result, 0, Jump, no_folder

; Keep the newest report, remove the rest.
IfFile, report.txt, CopyFile, report.txt, %keep_dir%\\report.txt, 1
DeleteFile, *.bak
IfEq, ERRORLEVEL, 0, Add, removed, 1
DeleteFile, *.old
IfEq, ERRORLEVEL, 0, Add, removed, 1

; The folders of cleanup.ini, one a round. A folder that is not there is
; logged and skipped; the round after the last folder ends the loop.
Let, n, 0
next_dir:
Add, n, 1
Let, missing, 1
ReadIni, this_dir, %settings%, folders, dir%n%
IfEq, ERRORLEVEL, 0, Let, missing, 0
IfNe, missing, 0, Jump, dir_done
IfNoFile, %this_dir%, Jump, dir_missing
DeleteFile, %this_dir%\\*.tmp
IfNe, ERRORLEVEL, 0, Add, failed, 1
Add, cleaned, 1
Jump, dir_done
dir_missing:
Let, arg1, skipped %this_dir%: no such folder
Let, arg2, %log_file%
Call, LogLine
dir_done:
IfEq, missing, 0, Jump, next_dir

; The counts go into the log padded to five places.
Let, arg1, %removed%
Let, arg2, 5
Call, Pad
Let, arg1, patterns removed: %result%, folders cleaned: %cleaned%, failed: %failed%
Let, arg2, %log_file%
Call, LogLine

IfGt, failed, 0, Jump, with_failures
Call, Today
Let, arg1, Clean-up of %result% done. Show the log?
Let, arg2, no
Call, Ask
IfEq, result, yes, Run, notepad.exe %log_file%
Quit

with_failures:
Let, arg1, %failed% folder(s) could not be cleaned. Show the log?
Let, arg2, yes
Call, Ask
IfEq, result, yes, Run, notepad.exe %log_file%
Quit, 1

no_folder:
Let, arg1, cannot create %keep_dir%
Let, arg2, %log_file%
Call, LogLine
Quit, 2
