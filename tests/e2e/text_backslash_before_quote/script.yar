Let, who, joe
CopyFile, a.ini, C:\\Users\\%who%\\a.ini
IfFile, C:\\Users\\%who%\\, CopyFile, \\\\srv\\share\\, b.ini
