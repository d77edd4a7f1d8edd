Let, state, start
next:
IfEq, state, start, Jump, s_start
IfEq, state, run, Jump, s_run
IfEq, state, stop, Jump, s_stop
Say, bad state
Quit
s_start:
Say, starting
Let, state, run
Jump, next
s_run:
ReadLine, result, job.txt, 1
IfEq, result, failed, Jump, s_fail
Let, state, stop
Jump, next
s_fail:
Say, failed
Let, state, stop
Jump, next
s_stop:
Say, stopped
