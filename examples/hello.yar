; hello.yar: the smallest useful script.
; It greets the user three times, asks for a name and says goodbye.
;
; Convert it with:  yarshift examples/hello.yar /Q
;
; The loop is written with a test at its bottom: the first phase finds out
; that "again" is the head of a do ... until loop, the second writes it.

Let, count, 0
Let, greeting, Hello

again:
Add, count, 1
Say, %greeting% number %count%
Wait, 250
IfLt, count, 3, Jump, again

; Ask for a name; a cancelled dialog sets ERRORLEVEL to 1.
Prompt, visitor, Greeting, What is your name?
IfNe, ERRORLEVEL, 0, Jump, nobody
Case, visitor, visitor, title
Say, Goodbye, %visitor%!
Quit

nobody:
Say, Goodbye, whoever you are.
Quit, 1
