Split, line, \,, part
Split, line, \,, 9
Split, line, \,, 
Split, line, \,, $f[1]
Split, line, \,, a b
