Say, home %USERPROFILE%
Put, WINDIR
Put, plain
Say, at %where%
Let, set_later, 1
Say, %set_later%
Let, temp, 5
Say, %temp%
