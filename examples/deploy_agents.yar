; deploy_agents.yar: puts the monitoring agent on every machine of a list.
;
; Started by an administrator, without arguments. The list (agents.txt
; beside the script, one machine name a line, ";" starts a comment) is read
; until its end; every machine gets the agent package copied to its
; administrative share, with a few tries when the copy fails, and then its
; installer run remotely. A machine that cannot be reached is named in the
; report; the run stops early when too many machines failed in a row of
; the list. Every run writes a report file of its own, deploy-N.log, and a
; message box sums it up.
;
; Settings (deploy.ini beside the script, section [agent]):
;   package   the agent package (C:\Deploy\agent-setup.exe)
;   share     the share path on the machines (admin$/Temp)
;   tries     tries of the copy a machine (3)
;   give_up   failed machines after which the run stops (5)
;
; Each of the loops below is left by a test that jumps to the label right
; after the loop's end: the conversion writes such a test as an exitloop.

Let, settings, %SCRIPTDIR%\\deploy.ini
Let, list, %SCRIPTDIR%\\agents.txt
Let, count, 0
Let, done, 0
Let, failed, 0
Let, failed_names, 
Let, log_text, 
Let, log, 

; ---- a report file of its own: the first free deploy-N.log ---------------
Let, n, 1
find_name:
IfNoFile, %SCRIPTDIR%\\deploy-%n%.log, Jump, name_found
Add, n, 1
Jump, find_name
name_found:
Let, log, %SCRIPTDIR%\\deploy-%n%.log

; ---- settings ------------------------------------------------------------
ReadIni, package, %settings%, agent, package, C:\\Deploy\\agent-setup.exe
ReadIni, share, %settings%, agent, share, admin$/Temp
ReadIni, tries_max, %settings%, agent, tries, 3
ReadIni, give_up, %settings%, agent, give_up, 5
IfLt, tries_max, 1, Let, tries_max, 1
IfLt, give_up, 1, Let, give_up, 1
IfNoFile, %package%, Say, The agent package %package% is missing.
IfNoFile, %package%, Quit, 2
IfNoFile, %list%, Say, The machine list %list% is missing.
IfNoFile, %list%, Quit, 2
Let, log_text, ==== agent deployment %YEAR%-%MONTH%-%DAY% %HOUR%:%MINUTE% by %LOGIN% ====
Call, Log

; ---- every machine of the list, until the list ends ----------------------
Let, line_no, 1
read_next:
ReadLine, name, %list%, %line_no%
IfNe, ERRORLEVEL, 0, Jump, list_read
Add, line_no, 1
Trim, name, name
Left, first, name, 1
IfEq, first, ;, Let, name, 
IfEq, name, , Jump, skip_line
Add, count, 1
Splash, Agent deployment, Machine %count%: %name%
Let, target, //%name%/%share%

; The copy is tried again after a pause while tries are left; the first
; copy that works leaves the loop.
Let, tries, 0
copy_again:
Add, tries, 1
CopyFile, %package%, %target%/, 1
Let, copy_code, %ERRORLEVEL%
IfEq, copy_code, 0, Jump, copy_done
Wait, 2000
IfLt, tries, %tries_max%, Jump, copy_again
copy_done:

; The installer runs only where the copy worked.
Let, result, not reachable
IfNe, copy_code, 0, Jump, report_host
RunAndWait, agentctl.exe install /host:%name% /share:%share% /quiet
Let, setup_code, %ERRORLEVEL%
Let, result, installed
IfNe, setup_code, 0, Let, result, setup failed with code %setup_code%
report_host:
Let, log_text, %name%: %result% (%tries% tries of the copy)
Call, Log
IfEq, result, installed, Add, done, 1
IfNe, result, installed, Add, failed, 1
IfNe, result, installed, Concat, failed_names, %name%\, 
skip_line:
; Too many failures mean something is wrong with the network or the
; package: the rest of the list waits for the next run.
IfGe, failed, %give_up%, Jump, list_read
Jump, read_next
list_read:
SplashOff

; ---- report -----------------------------------------------------------------
Let, left, %count%
Subtract, left, %done%
Subtract, left, %failed%
Let, log_text, %count% machines: %done% installed, %failed% failed, %left% not tried
Call, Log
IfEq, failed, 0, Jump, all_good
Let, log_text, failed: %failed_names%
Call, Log
Message, warning, Agent deployment, %done% of %count% machines have the agent.\nFailed: %failed_names%\nSee %log%.
Quit, 1
all_good:
Message, info, Agent deployment, All %done% machines have the agent.
Quit

; ---- subroutines ----------------------------------------------------------

; Log: appends log_text to the report file and shows it as a tip.
Log:
AppendLine, %log%, %HOUR%:%MINUTE%:%SECOND% %log_text%
Tip, %log_text%
Return
