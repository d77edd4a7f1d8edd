; structuring_warnings.yar: jumps that the converter cannot turn into blocks.
;
; This script exists to show what the conversion reports when a jump does
; not fit a block. The first phase warns about the subroutines that jump
; back to their own heads and fixes them in the second phase. The else-if
; chain of CheckTries shows the if, else and else if that a chain of jumps
; to one end label becomes.
;
; expect: Reference to a Routine label, converted to WEND :  Poll
; expect: Reference to a Routine label, translated to UNTIL :  Retry
; expect: can be a Function

Let, tries, 0
Quit

; Poll jumps back to its own head: a function whose body is a loop. The
; first phase warns, the second writes the function as a while loop.
Poll:
Add, tries, 1
IfProcess, spooler.exe, Return
Wait, 1000
Jump, Poll

; Retry jumps back to its head with a test: the body becomes a do loop.
Retry:
Add, tries, 1
Wait, 500
IfLt, tries, 10, Jump, Retry
Return

; An else-if chain whose branches all jump to one end label.
CheckTries:
IfNe, tries, 1, Jump, not_one
Say, one try
Jump, tries_done
not_one:
IfNe, tries, 2, Jump, not_two
Say, two tries
Jump, tries_done
not_two:
Say, many tries
tries_done:
Return

; Everything: runs the three in turn.
Everything:
Call, Poll
Call, Retry
Call, CheckTries
Return
