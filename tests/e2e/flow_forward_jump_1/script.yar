Say, start
Jump, later
Say, skipped
later:
Say, later
