Set, a-b, 1
Set, arr%Count%, 2
Set, empty%Count%, 3
Set, Buf%Count%, 4
