; pattern: error exits collected at the end of the script in the order of their tests
Say, copying
IfNoFile, setup.exe, Jump, no_setup
Say, installing
IfProcess, app.exe, Jump, running
Say, configuring
IfNe, status, 0, Jump, failed
Say, done
Quit
no_setup:
Say, setup is missing
Quit, 1
running:
Say, close the program first
Quit, 2
failed:
Say, configuration failed
Quit, 3
