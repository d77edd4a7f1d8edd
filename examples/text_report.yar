; text_report.yar: cleans up the lines of a contact list.
;
; contacts.txt holds lines such as "  smith, JOHN ; 0044 20 7946 0000 ".
; For every line the script trims the blanks, splits the name from the
; phone number, writes the name in title case, shortens long names, puts the
; country code in brackets and appends the result to contacts-clean.txt.
; A name that comes twice in a row, in any letter case, is written once.
;
; The subroutines share name, phone and last_key: they get their first
; value here in the main part, which makes them global variables.

Let, source, contacts.txt
Let, target, contacts-clean.txt
Let, line_no, 0
Let, longest, 0
Let, long_names, 0
Let, duplicates, 0
Let, width, 24
Let, name,
Let, phone,
Let, last_key,

IfFile, %target%, DeleteFile, %target%

next_contact:
Add, line_no, 1
Let, read_status, 1
ReadLine, raw, %source%, %line_no%
IfEq, ERRORLEVEL, 0, Let, read_status, 0
IfEq, read_status, 0, Call, CleanContact
IfEq, read_status, 0, Jump, next_contact

; The last round read nothing.
Subtract, line_no, 1
Say, %line_no% contacts cleaned (%duplicates% twice); the longest name had %longest% letters, %long_names% were shortened.
Quit

; CleanContact: raw is the line as read.
CleanContact:
Trim, raw, raw
Find, split_at, raw, ;
IfEq, split_at, 0, Return
Eval, name_length, %split_at%-1
Left, name, raw, %name_length%
Length, raw_length, raw
Eval, phone_length, 0+%raw_length%-%split_at%
Right, phone, raw, %phone_length%
Trim, name, name
Trim, phone, phone
Case, name, name, title
Replace, phone, phone, /, -
Case, key, name, upper
IfEq, key, %last_key%, Jump, duplicate
Let, last_key, %key%
Call, ShortenName
Call, FormatPhone
AppendLine, %target%, %name%\t%phone%
Return
duplicate:
Add, duplicates, 1
Return

ShortenName:
Length, name_length, name
IfGt, name_length, %longest%, Let, longest, %name_length%
IfLe, name_length, %width%, Return
Left, name, name, %width%
Concat, name, ...
Add, long_names, 1
Return

; A number that starts with 00 gets its country code in brackets; an
; extension such as EXT 12 is written in lower case.
FormatPhone:
Case, phone, phone, lower
Left, prefix, phone, 2
IfNe, prefix, 00, Return
Mid, country, phone, 3, 2
Mid, rest, phone, 5
Trim, rest, rest
Let, phone, (+%country%) %rest%
Return
