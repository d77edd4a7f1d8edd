; hello.yar: the smallest useful script.
; It says good morning, afternoon or evening, greets the user three times,
; asks for a name, has a word about long names, offers a little tune and
; says goodbye.
;
; Convert it with:  yarshift examples/hello.yar /Q
;
; The loop is written with a test at its bottom: the first phase finds out
; that "again" is the head of a do ... until loop, the second writes it.

Let, count, 0
Let, greeting, Hello
Let, part_of_day, evening

; Morning before noon, afternoon until six, evening after that.
IfGe, HOUR, 12, Jump, after_noon
Let, part_of_day, morning
Jump, day_known
after_noon:
IfGe, HOUR, 18, Jump, day_known
Let, part_of_day, afternoon
day_known:

again:
Add, count, 1
Say, %greeting% number %count%, and a good %part_of_day% to you!
Wait, 250
IfLt, count, 3, Jump, again

; Ask for a name; a cancelled dialog sets ERRORLEVEL to 1, and an empty
; answer counts as no answer.
Prompt, visitor, Greeting, What is your name?
IfNe, ERRORLEVEL, 0, Jump, nobody
Trim, visitor, visitor
IfEq, visitor, , Jump, nobody
Case, visitor, visitor, title
Length, letters, visitor
Tip, Nice to meet you %visitor%!
IfGt, letters, 12, Call, LongName

; The Yes button of a message box gives ERRORLEVEL 6.
Message, yesno, Greeting, Shall I play a little tune for you, %visitor%?
IfEq, ERRORLEVEL, 6, Call, Tune
TipOff
Say, Goodbye, %visitor%!
Quit

nobody:
Say, Goodbye, whoever you are.
Quit, 1

; LongName: a friendly word about a long name.
LongName:
Say, %letters% letters: that is a name to remember!
Return

; Tune: three rising notes and a long one.
Tune:
Beep, 523, 150
Beep, 659, 150
Beep, 784, 150
Beep, 1046, 400
Return
