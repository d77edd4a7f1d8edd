; window automation
TitleMatch, anywhere
SetDelay, key, 50
Run, notepad.exe
WaitWindow, Notepad, , 10
IfNe, ERRORLEVEL, 0, Jump, nowin
Activate, Notepad
WindowMode, Notepad, , maximize
MoveWindow, Notepad, , 0, 0, 800, 600
Keys, Hello{ENTER}World^s
KeysRaw, 50% off! {not a key}
Click, left, 200, 120, 2
MouseTo, 10, 10, 5
GetTitle, title
Tip, Active: %title%
Wait, 500
TipOff
IfWindow, Save As, , Keys, {ESC}
IfNotActive, Notepad, , Activate, Notepad
CloseWindow, Notepad
WaitClose, Notepad, , 5
Quit
nowin:
Beep, 440, 300
Say, Notepad did not open.
