; uses_library.yar: a nightly clean-up job built on common.yar.
;
; The include brings in the functions of common.yar; the calls below pass
; their arguments in arg1 and arg2 as common.yar expects.

Include, common.yar

Let, log_file, cleanup.log
Let, keep_dir, kept
Let, removed, 0

Let, arg1, clean-up started
Let, arg2, %log_file%
Call, LogLine

Let, arg1, %keep_dir%
Call, EnsureFolder
IfNe, result, 0, Jump, no_folder

; Keep the newest report, remove the rest.
IfFile, report.txt, CopyFile, report.txt, %keep_dir%\\report.txt, 1
DeleteFile, *.bak
IfEq, ERRORLEVEL, 0, Add, removed, 1
DeleteFile, *.old
IfEq, ERRORLEVEL, 0, Add, removed, 1

Let, arg1, %removed%
Let, arg2, 5
Call, Pad
Let, arg1, patterns removed: %result%
Let, arg2, %log_file%
Call, LogLine

Call, Today
Let, arg1, Clean-up of %result% done. Show the log?
Let, arg2, no
Call, Ask
IfEq, result, yes, Run, notepad.exe %log_file%
Quit

no_folder:
Let, arg1, cannot create %keep_dir%
Let, arg2, %log_file%
Jump, LogLine
