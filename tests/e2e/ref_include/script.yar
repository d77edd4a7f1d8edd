Include, sub/lib.yar
Include, other.yar
Include, nodot
Gosub, LibSub
Gosub, Looper
Gosub, Other
Set, W, 1
