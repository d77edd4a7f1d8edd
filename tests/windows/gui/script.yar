; a script for the window test
Echo, Hello from Yarvik V2
Put, v
Bogus, 1
