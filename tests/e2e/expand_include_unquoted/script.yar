Include, lib.old.yar
IncludeRaw, lib.old.yar
IncludeRaw, "lib.yar"
Gosub, LibSub
