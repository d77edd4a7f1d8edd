IfNoFile, cache.dat, Jump, build
Jump, use
build:
Say, building
rebuild:
Say, rebuilding
use:
Say, using cache
IfNe, valid, 1, Jump, rebuild
Say, done
