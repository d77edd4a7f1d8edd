Echo, a, b, c
Put, x, y
