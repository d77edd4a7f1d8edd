Put, a b
