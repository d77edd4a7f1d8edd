; calculator.yar: a clipboard calculator.
;
; Takes a number from the clipboard, asks for an operation and a second
; number, computes the result and puts it back on the clipboard. Each
; operation is one test with a nested statement, so the loop needs no
; branches of its own.

Let, first, %CLIPBOARD%
Trim, first, first
IfEq, first, , Let, first, 0
Let, rounds, 0

ask_operation:
Add, rounds, 1
Prompt, operation, Calculator, %first% ... which operation (+ - * / \%)?
IfNe, ERRORLEVEL, 0, Quit
Prompt, operand, Calculator, %first% %operation% ... which number?
IfNe, ERRORLEVEL, 0, Quit
Trim, operation, operation
Trim, operand, operand

Let, result, %first%
IfEq, operation, +, Add, result, %operand%
IfEq, operation, -, Subtract, result, %operand%
IfEq, operation, *, Multiply, result, %operand%
IfEq, operation, /, Call, DivideResult
IfEq, operation, \%, Eval, result, 0+%first%*%operand%/100
IfEq, operation, ?, Call, ShowHelp

Let, CLIPBOARD, %result%
Concat, CLIPBOARD, (%first% %operation% %operand%)
Message, okcancel, Calculator, %first% %operation% %operand% = %result% (on the clipboard). Again?
IfGe, ERRORLEVEL, 2, Quit
Let, first, %result%
IfGt, first, 999999999, Let, first, 0
IfLe, first, -999999999, Let, first, 0
IfGe, rounds, 100, Call, TooMany
Jump, ask_operation

TooMany:
Say, That is enough for today.
Quit, 1

; DivideResult: result = result / operand, unless operand is 0.
DivideResult:
IfEq, operand, 0, Jump, by_zero
Divide, result, %operand%
Return
by_zero:
Say, Division by zero: the result stays %result%.
Return

ShowHelp:
Notice
Calculator, Type one of + - * / or \% (percent of the first number)\,\nthen the second number.
Let, result, %first%
Return
