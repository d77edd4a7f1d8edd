Begin
Show, msg, Title
Show
End
