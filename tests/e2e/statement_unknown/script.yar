Bogus, 1
  Echo, hi
name: x
