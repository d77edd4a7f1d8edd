; params_env.yar: copies a file to every folder of a search path.
;
; Usage: params_env <file> [<folders>]
;   %1% is the file to copy, %2% an optional list of folders separated by
;   ";". Without %2% the folders of the environment variable PATH are used.
; The environment variable DEPLOY_LOG, when set, names a log file. Yarshift
; reads a name from the environment when the environment it converts in
; holds that name: convert this script with DEPLOY_LOG set.

Let, copied, 0
Let, failed, 0
Let, argc, %0%
IfLt, argc, 1, Jump, usage
Let, what, %1%
IfNoFile, %what%, Jump, missing

Let, folders, %2%
IfEq, folders, , Let, folders, %PATH%
Export, DEPLOY_FILE, %what%
Let, log_name, %DEPLOY_LOG%
IfEq, log_name, , Let, log_name, %TEMPDIR%\\deploy.log
AppendLine, %log_name%, deploying %what% from %WORKDIR% as %LOGIN% on %MACHINE%

Split, folders, ;, folder
Let, n, 0
Trim, folder_count, folder%n%
next_folder:
Add, n, 1
Trim, this_folder, folder%n%
IfNe, this_folder, , Call, CopyTo
IfLt, n, %folder_count%, Jump, next_folder

Say, %what% copied to %copied% folders, %failed% failed (%0% arguments given).
IfGt, failed, 0, Quit, 1
Quit

missing:
Say, There is no file %1%.
Quit, 3

usage:
Say, Usage: params_env <file> [<folders>]
Quit, 2

; CopyTo: copies the file into this_folder.
CopyTo:
CopyFile, %what%, %this_folder%, 1
IfNe, ERRORLEVEL, 0, Jump, copy_failed
Add, copied, 1
AppendLine, %log_name%, copied to %this_folder%
Return
copy_failed:
Add, failed, 1
AppendLine, %log_name%, FAILED: %this_folder%
Return
