; greetings.yar: subroutines for the scripts that include it
Greet:
Say, hello
Return

Bye:
Say, goodbye
Return
