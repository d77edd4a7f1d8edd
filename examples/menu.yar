; menu.yar: a small menu loop for daily chores.
;
; The menu is shown again and again until the user quits. Each choice is a
; subroutine; the loop itself jumps back to its head, so it becomes a
; while (1) loop, and the subroutines become functions.

Let, runs, 0
Let, last_choice, none

menu:
Add, runs, 1
Notice
Chores, 1 = clean the temp folder\n2 = show the date\n3 = count the runs\n4 = quit
Prompt, choice, Chores (menu shown %runs% times), Your choice (1-4)?
IfNe, ERRORLEVEL, 0, Call, Cancelled
Trim, choice, choice
IfEq, choice, 1, Call, CleanTemp
IfEq, choice, 2, Call, ShowDate
IfEq, choice, 3, Call, ShowRuns
IfEq, choice, 4, Call, Leave
IfLt, choice, 1, Call, BadChoice
IfGt, choice, 4, Call, BadChoice
Let, last_choice, %choice%
Jump, menu

; Subroutines

CleanTemp:
Tip, Cleaning %TEMPDIR% ...
DeleteFile, %TEMPDIR%\\*.tmp
IfNe, ERRORLEVEL, 0, Jump, clean_failed
TipOff
Say, The temp folder is clean.
Return
clean_failed:
TipOff
Say, Some files could not be deleted.
Return

ShowDate:
Say, Today is %DAY%.%MONTH%.%YEAR%, %HOUR%:%MINUTE%.
Return

ShowRuns:
Let, plural, s
IfEq, runs, 1, Let, plural,
Say, The menu was shown %runs% time%plural%; last choice: %last_choice%.
Return

BadChoice:
Beep, 440, 150
Say, Please type a number from 1 to 4.
Return

Cancelled:
Let, choice, 4
Return

Leave:
Message, yesno, Chores, Really quit?
IfNe, ERRORLEVEL, 6, Jump, stay
Say, Bye.
Quit
stay:
Return
