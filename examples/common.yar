; common.yar: subroutines shared by several scripts (see uses_library.yar).
;
; The script does nothing when it runs on its own: it ends at once, and
; everything after that is a subroutine. Convert it with /R first, so that
; its reference file common.ini tells the scripts that include it which
; labels are functions.
;
; Conventions: arguments are passed in the variables arg1 and arg2, results
; come back in result. A script that includes this one gives all three a
; value in its main part, so that they are global variables there.

Quit

; Today: result = the date as YYYY-MM-DD.
Today:
Let, result, %YEAR%-%MONTH%-%DAY%
Return

; Stamp: result = date and time, for log lines.
Stamp:
Call, Today
Concat, result, \ %HOUR%:%MINUTE%:%SECOND%
Return

; LogLine: appends arg1 to the log file arg2 with a time stamp.
LogLine:
Call, Stamp
AppendLine, %arg2%, %result%  %arg1%
Return

; EnsureFolder: creates the folder arg1 when it is missing; result = 0 when
; the folder is there afterwards.
EnsureFolder:
Let, result, 0
IfFile, %arg1%, Return
MakeDir, %arg1%
IfNe, ERRORLEVEL, 0, Let, result, 1
Return

; Pad: result = arg1 padded with blanks on the left to arg2 characters.
Pad:
Let, result, %arg1%
pad_more:
Length, pad_length, result
IfLt, pad_length, %arg2%, Call, PadOne
IfLt, pad_length, %arg2%, Jump, pad_more
Return

PadOne:
Let, pad_result, \ %result%
Let, result, %pad_result%
Return

; Ask: result = the answer to the question arg1, arg2 when cancelled.
Ask:
Prompt, result, %SCRIPTNAME%, %arg1%
IfNe, ERRORLEVEL, 0, Let, result, %arg2%
Return
