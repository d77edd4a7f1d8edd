; pattern: a jump back into an if
IfFile, cache.dat, Jump, use_cache
Say, building
rebuild:
Say, rebuilding
use_cache:
Say, using cache
IfNe, valid, 1, Jump, rebuild
Say, done
