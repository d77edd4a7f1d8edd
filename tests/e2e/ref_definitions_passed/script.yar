Put, v
