Let, line, a,b
Split, line, \,, part
Say, %part0% parts: %part1% and %part2%
Let, last, %part2%
