# The shipped Hushpad.exe: MinGW-w64's -win32 thread model (the program has one user-interface
# thread and needs no winpthreads). Otherwise as mingw-i686.cmake.
set(HUSHPAD_MINGW_THREADS win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
