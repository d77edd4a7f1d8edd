; pattern: two guards to one label followed by an if/else chain of jumps
IfNoFile, input.txt, Jump, skip
IfEq, mode, off, Jump, skip
IfEq, kind, text, Jump, as_text
Say, as binary
Jump, converted
as_text:
Say, as text
converted:
Say, converted
skip:
Say, end
