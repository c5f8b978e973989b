# The shipped Hushpad.exe compiled by clang for i686-w64-mingw32 against the same MinGW-w64
# -win32 headers, C++ library, libgcc and start files as mingw-i686-win32.cmake: only the code
# generator differs. clang's exceptions on this target are DWARF ones, as gcc's, so its objects
# share gcc's unwinder and personality routine.
set(HUSHPAD_MINGW_THREADS win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
set(HUSHPAD_MINGW_GXX ${CMAKE_CXX_COMPILER})
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET i686-w64-mingw32)
set(CMAKE_CXX_COMPILER_TARGET i686-w64-mingw32)
set(hushpad_gxxinclude /usr/lib/gcc/i686-w64-mingw32/12-win32/include/c++)
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -isystem ${hushpad_gxxinclude} \
-isystem ${hushpad_gxxinclude}/i686-w64-mingw32 -isystem ${hushpad_gxxinclude}/backward")
set(CMAKE_AR /usr/bin/llvm-ar)
set(CMAKE_RANLIB /usr/bin/llvm-ranlib)
set(CMAKE_NM /usr/bin/i686-w64-mingw32-nm)
# clang's driver alone does not find gcc's libraries; the program's link names them
# (program.cmake), so the compiler checks stop at compiling.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
