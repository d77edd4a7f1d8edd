Echo, Hello world
Echo, Line1\nLine2
Echo, Total: %count% items
Echo, it's
Echo, %1%
Val, 123
Val, 12a
Calc, 1+%x%
Echo, C:\temp
Echo, 50%
