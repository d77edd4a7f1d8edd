; window_job.yar: fills in the weekly time sheet of a desktop program.
;
; It starts the program when it is not running, waits for its window,
; puts the window in place, types the hours of each day and saves the sheet.
; Every wait can time out; the script then stops with a message.

TitleMatch, anywhere
TitleMatch, fast
SetDelay, key, 30
SetDelay, window, 200
SetDelay, clipboard, 50
TrayIcon, hide
Record, off

Let, app_title, Timesheet
Let, weekday, 0
Let, hours, 8

IfNoWindow, %app_title%, , Run, timesheet.exe
IfNoWindow, %app_title%, , Call, WaitForApp
IfNoWindow, %app_title%, , Jump, no_window

Activate, %app_title%
WaitActive, %app_title%, , 10
IfNe, ERRORLEVEL, 0, Jump, not_active
WindowMode, %app_title%, , restore
MoveWindow, %app_title%, , 0, 0, 1024, 768
IfNotActive, %app_title%, , Call, BringToFront
IfActive, %app_title%, , Call, ShowProgress

; The first field of the sheet is Monday's hours.
Click, left, 180, 220
MouseTo, 400, 300, 10

next_day:
Add, weekday, 1
IfEq, weekday, 5, Let, hours, 6
Keys, %hours%{TAB}
IfNotActive, %app_title%, , Activate, %app_title%
IfLt, weekday, 5, Jump, next_day

KeysRaw, Week done: 100% filled.
Keys, ^s
IfWindow, Save sheet, , Call, ConfirmSave
IfWindow, Save sheet, , Activate, Save sheet
IfActive, Overwrite, , Keys, {ENTER}
TipOff
CloseWindow, %app_title%
WaitClose, %app_title%, , 20
IfNe, ERRORLEVEL, 0, Call, ForceClose
Quit

not_active:
; Say which window is in front instead.
GetTitle, window_title
Say, The time sheet window could not be activated (%window_title% is in front).
Quit, 2

no_window:
Say, The time sheet program did not start.
Quit, 1

; Subroutines

WaitForApp:
WaitWindow, %app_title%, , 30
IfEq, ERRORLEVEL, 0, Return
IfWindow, %app_title%, , Jump, app_there
Tip, Still waiting for %app_title% ...
WaitWindow, %app_title%, , 30
TipOff
app_there:
Return

BringToFront:
WindowMode, %app_title%, , show
IfNotActive, %app_title%, , Jump, still_behind
Return
still_behind:
Activate, %app_title%, Week
Return

ShowProgress:
Tip, Filling in %app_title% ...
Return

ConfirmSave:
Activate, Save sheet
Click, left, 320, 240, 1
IfNoWindow, Save sheet, , Call, ShowProgress
Return

ForceClose:
IfNoWindow, %app_title%, , Jump, closed
IfActive, %app_title%, , Jump, close_keys
Activate, %app_title%
close_keys:
Keys, !{F4}
closed:
Return
