; pattern: a forward jump outside any test
Say, first
Jump, later
Say, skipped
later:
Say, later
