# The file version of the program, set here and nowhere else: the program's
# build and the fuzzing build both read it.
set(YARSHIFT_VERSION 1.0.5.0)
