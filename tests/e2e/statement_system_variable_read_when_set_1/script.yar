Let, login, %LOGIN%.admin
Say, Signed in as %login%
Length, machine, machine
Say, %machine% letters
