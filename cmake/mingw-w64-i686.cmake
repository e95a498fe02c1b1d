# Cross-building the 32-bit Windows program with Debian's mingw-w64
# (g++-mingw-w64-i686). The program starts no thread, so it is built with the
# win32 thread model: the -posix compilers' C++ runtime needs the static
# winpthread library, which brings thread-start code and its own TLS
# callback into every executable. GoogleTest, built with the same compilers,
# gets the one class it misses from cmake/googletest-win32. Programs built
# here run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(BRIVANA_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${BRIVANA_MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${BRIVANA_MINGW_PREFIX}-g++-win32)
set(CMAKE_RC_COMPILER ${BRIVANA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${BRIVANA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes go into each executable: it needs no DLL but the
# system's own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Release executables carry no symbol tables: they would triple the size.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

find_program(BRIVANA_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${BRIVANA_WINE})
