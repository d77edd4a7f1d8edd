; pattern: a retry loop that leaves to a label further down than the line after its end
retry:
Say, trying
IfWindow, Ready, , Jump, ready
Say, waiting
IfLt, tries, 3, Jump, retry
Say, giving up
Quit, 1
ready:
Say, ready
