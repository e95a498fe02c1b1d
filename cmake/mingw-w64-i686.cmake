# Cross-building the 32-bit Windows program with Debian's mingw-w64
# (g++-mingw-w64-i686). The -posix compilers carry std::thread and
# std::mutex, which GoogleTest uses. Programs built here run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(BRIVANA_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${BRIVANA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRIVANA_MINGW_PREFIX}-g++-posix)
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
