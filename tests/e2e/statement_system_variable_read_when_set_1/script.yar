Let, login, %LOGIN%.admin
Say, Signed in as %login%
