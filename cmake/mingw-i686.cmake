# Cross-compiling Hushpad for 32-bit Windows with Debian's MinGW-w64. The default is the -posix
# runtime, so the C++ library has threads for GoogleTest (test programs run under wine); the
# shipped program is built with the -win32 runtime (mingw-i686-win32.cmake), which needs no
# winpthreads.
if(NOT HUSHPAD_MINGW_THREADS)
  set(HUSHPAD_MINGW_THREADS posix)
endif()
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-${HUSHPAD_MINGW_THREADS})
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-${HUSHPAD_MINGW_THREADS})
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
