Say, home %USERPROFILE%
Put, WINDIR
Put, plain
