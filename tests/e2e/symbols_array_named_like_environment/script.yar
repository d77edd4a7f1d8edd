Let, line, a;b
Split, line, ;, temp
Say, %temp1% of %temp0%
