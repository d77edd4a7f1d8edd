Let, dir, lib\\
IncQ, %dir%lib.yar
Gosub, LibSub
