; pattern: a Quit inside a test before the first label
Say, starting
IfNoFile, config.ini, Quit, 1
Say, configured
again:
Say, working
IfGt, pending, 0, Jump, again
Say, finished
