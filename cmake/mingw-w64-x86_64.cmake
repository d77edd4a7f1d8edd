# Cross build of the Windows program with MinGW-w64 (64-bit, static runtime):
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(YARSHIFT_MINGW_PREFIX x86_64-w64-mingw32)
# The POSIX threading flavour carries the C++20 library in full.
find_program(CMAKE_CXX_COMPILER NAMES ${YARSHIFT_MINGW_PREFIX}-g++-posix ${YARSHIFT_MINGW_PREFIX}-g++
             REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${YARSHIFT_MINGW_PREFIX}-gcc-posix ${YARSHIFT_MINGW_PREFIX}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${YARSHIFT_MINGW_PREFIX}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${YARSHIFT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# No MinGW runtime DLL beside the program: everything is linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
