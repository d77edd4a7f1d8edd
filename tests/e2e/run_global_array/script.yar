Put, arr%i%
