; needs_look.yar: a script that needs a look after its conversion.
; Its texts are in Windows-1252 (café, naïve, € 5) and in UTF-8 (cafÃ©, æ—¥æœ¬).
;
Let, tries, 0
Say, Grüße <b>&amp;</b> "quoted" </script>
Jump, done
If, a, eq, b, later
Frobnicate, the, widget
Say, inside
done:
Say, done
later:
Say, later
again:
Say, again
Jump, again
L4:x
Quit
