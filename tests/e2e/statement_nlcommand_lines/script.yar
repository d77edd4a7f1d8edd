Note
Title, Body
Run, job
Check, ERRORLEVEL
Bogus
