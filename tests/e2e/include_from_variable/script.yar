Let, x, lib.yar
Include, %x%
