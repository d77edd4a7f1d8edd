; pattern: a label that nothing names, inside a loop
loop:
Say, round
step:
Say, step
IfLt, round, 3, Jump, loop
Say, after the loop
