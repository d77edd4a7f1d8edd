; file_jobs.yar: sorts the lines of an order list into per-customer files.
;
; orders.txt holds one order a line: customer;item;quantity. The script
; reads it line by line in a do ... until loop, splits each line into an
; array of fields, keeps a running count per customer in an array and
; appends the order to that customer's file. Afterwards the list is archived.

Let, list, orders.txt
Let, out_dir, orders
Let, archive_dir, archive
Let, line_no, 0
Let, customers, 0
Let, skipped, 0

; A missing list and an empty one are both "no list".
Let, list_size, 0
IfFile, %list%, Call, MeasureList
IfEq, list_size, 0, Jump, no_list

IfNoFile, %out_dir%, MakeDir, %out_dir%
IfFile, %out_dir%\\summary.txt, DeleteFile, %out_dir%\\summary.txt

; A line that cannot be read ends the loop as well as an empty one.
next_line:
Add, line_no, 1
Let, last_read, 1
ReadLine, order, %list%, %line_no%
IfEq, ERRORLEVEL, 0, Call, HandleLine
IfEq, last_read, 0, Jump, next_line

; Write the summary: one line per customer with the count of orders.
Let, i, 0
next_customer:
Add, i, 1
Trim, this_customer, customer%i%
Trim, this_count, count%i%
AppendLine, %out_dir%\\summary.txt, %this_customer%: %this_count% order(s)
IfLt, i, %customers%, Jump, next_customer

; Keep the list, read-only, in the archive.
IfNoFile, %archive_dir%, MakeDir, %archive_dir%
MoveFile, %list%, %archive_dir%\\orders-%YEAR%%MONTH%%DAY%.txt, 1
IfNe, ERRORLEVEL, 0, Jump, archive_failed
SetAttrib, %archive_dir%\\orders-%YEAR%%MONTH%%DAY%.txt, +R
GetAttrib, attributes, %archive_dir%\\orders-%YEAR%%MONTH%%DAY%.txt
Say, %line_no% lines read, %customers% customers, %skipped% skipped (archive: %attributes%).
Quit

archive_failed:
Say, The list could not be archived.
Quit, 2

no_list:
Say, There is no order list to process.
RemoveDir, %out_dir%
Quit, 1

; HandleLine: one line of the list. Sets last_read back to 0 unless the
; line is empty.
; The fields are the elements 1 to 3 of the array field; element 0 holds
; their count.
HandleLine:
Let, last_read, 0
Trim, order, order
IfEq, order, , Jump, empty_line
Split, order, ;, field
Let, at, 0
IfLt, field%at%, 3, Jump, bad_line
Let, at, 1
Trim, order_customer, field%at%
Let, at, 2
Trim, order_item, field%at%
Let, at, 3
Trim, order_quantity, field%at%
Call, FindCustomer
Add, count%slot%, %order_quantity%
AppendLine, %out_dir%\\%order_customer%.txt, %order_item% x %order_quantity%
Return
bad_line:
Add, skipped, 1
Return
empty_line:
; An empty line at the end of the list ends the reading.
Length, order_length, order
IfEq, order_length, 0, Let, last_read, 1
Return

MeasureList:
GetSize, list_size, %list%
IfNe, ERRORLEVEL, 0, Let, list_size, 0
Return

; FindCustomer: the slot of customer field1, a new one when it is not there.
FindCustomer:
Let, slot, 0
search:
Add, slot, 1
IfGt, slot, %customers%, Call, NewCustomer
IfNe, customer%slot%, %order_customer%, Jump, search
Return

NewCustomer:
Add, customers, 1
Let, customer%customers%, %order_customer%
Let, count%customers%, 0
Return
