Msg
Title, Body text
Echo, after
Bogus
