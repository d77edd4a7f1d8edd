; many text statements
Let, full, C:\\Users\\%USERNAME%\\Documents\\report final.docx
Length, len, full
Left, drive, full, 2
Right, ext, full, 4
Mid, middle, full, 4, 5
Find, pos, full, \\
Replace, dos, full, \\, /
Case, up, full, upper
Case, low, full, lower
Split, full, \\, part
Say, %part0% parts, first %part1%, last %part5%
Concat, msg, Length %len%\, drive %drive%\, ext %ext%
Let, quoted, He said 'hi' and "bye"
Say, %msg% %quoted%
Say, 100%% done\ttab\nnewline
Export, MYAPP_HOME, %full%
Random, roll, 1, 6
Say, You rolled %roll%
