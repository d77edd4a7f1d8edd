Include, nothere.yar
Include, lib.yar
Say, start
Call, DoIt
Jump, finsh
finish:
Say, done
Jump, finish
