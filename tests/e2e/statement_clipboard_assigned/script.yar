Let, CLIPBOARD, first
Concat, CLIPBOARD, \, more
Trim, CLIPBOARD, CLIPBOARD
Length, n, CLIPBOARD
Say, %CLIPBOARD% has %n% letters
