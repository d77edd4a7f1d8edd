Quit
