; the library
