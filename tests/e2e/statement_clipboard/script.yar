Copy, x
Copy, CLIPBOARD
Copy, Clipboard, y
