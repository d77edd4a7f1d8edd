Say, a
Say, f
Say, 
Say, B
