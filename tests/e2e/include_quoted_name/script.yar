Include, "my tools.yar"
Include, 'my tools.yar'
Include, "other lib.yar"
Say, ready
