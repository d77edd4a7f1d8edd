; directives
Temp, x
Call, x
If, x
Temp, y
EndIf
Block, x
Include, sub.yar
Repeat, 3, Temp, y
