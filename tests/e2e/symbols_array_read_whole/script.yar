Let, line, a,b
Split, line, \,, part
Say, %part% holds %part1%
Let, part, none
