# Cross-compiles the Windows x86-64 programs with Debian's MinGW-w64 GCC
# (g++-mingw-w64-x86-64), whose long double is the x87 80-bit format as on
# Linux; the tests then run the programs under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(KERNO_WINE wine)
if(KERNO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KERNO_WINE})
endif()
