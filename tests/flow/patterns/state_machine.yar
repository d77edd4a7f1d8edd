; pattern: a state machine: each state tests and jumps to the next one or back
start:
Say, state start
IfFile, go.flag, Jump, running
Jump, start
running:
Say, state running
IfProcess, worker.exe, Jump, running
IfFile, stop.flag, Jump, stopped
Jump, start
stopped:
Say, state stopped
