; config_tool.yar: keeps the settings file of a small program up to date.
;
; Reads the settings from tool.ini, asks for the ones that are missing,
; writes them back, removes keys of old versions and plays a short tune
; when it is done.

Let, ini, tool.ini
Let, changed, 0

IfNoFile, %ini%, Call, CreateDefaults

ReadIni, server, %ini%, network, server
IfNe, ERRORLEVEL, 0, Call, AskServer
ReadIni, port, %ini%, network, port, 8080
ReadIni, retries, %ini%, network, retries, default
IfEq, retries, , Let, retries, 3
IfLt, retries, 1, Let, retries, 1

; Ports below 1024 need rights the tool does not have.
IfLt, port, 1024, Jump, bad_port
Jump, port_ok
bad_port:
Let, port, 8080
Add, changed, 1
port_ok:

; A random client id, made once.
ReadIni, client, %ini%, client, id
IfNe, ERRORLEVEL, 0, Call, NewClient

; Old versions wrote these.
DeleteIni, %ini%, legacy
DeleteIni, %ini%, network, timeout_ms

IfGt, changed, 0, Call, SaveAll
Repeat, 3, Beep, 660, 80
Say, Server %server%:%port%, %retries% retries, client %client%.
Quit

CreateDefaults:
WriteIni, %ini%, network, port, 8080
IfNe, ERRORLEVEL, 0, Jump, readonly
WriteIni, %ini%, network, retries, 3
Return
readonly:
Message, error, Settings, %ini% cannot be written.
Quit, 1

AskServer:
Prompt, server, Settings, Name of the server?
IfNe, ERRORLEVEL, 0, Let, server, localhost
Add, changed, 1
Return

; NewClient: an id made of the date and a random number.
NewClient:
Local, suffix
Random, suffix, 1000, 9999
Let, client, %YEAR%%MONTH%%DAY%-%suffix%
Add, changed, 1
Return

SaveAll:
WriteIni, %ini%, network, server, %server%
WriteIni, %ini%, network, port, %port%
WriteIni, %ini%, client, id, %client%
Return
