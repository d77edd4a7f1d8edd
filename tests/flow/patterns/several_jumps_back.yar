; pattern: more than one jump back to a loop head
poll:
Say, polling
IfNoWindow, Setup, , Jump, poll
Say, window is there
IfNotActive, Setup, , Jump, poll
Say, window is active
