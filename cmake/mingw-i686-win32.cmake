# The shipped Hushpad.exe: MinGW-w64's -win32 thread model (the program has one user-interface
# thread and needs no winpthreads), compiled by clang for i686-w64-mingw32 against the same
# MinGW-w64 headers, C++ library, libgcc and start files as gcc (mingw-i686.cmake): only the
# code generator differs, for smaller code (docs/size.md). clang's exceptions on this target are
# DWARF ones, as gcc's, so its frames are unwound by gcc's unwinder and personality routine.
set(HUSHPAD_MINGW_THREADS win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
# gcc's own driver says where its libraries and start files are (program.cmake).
set(HUSHPAD_MINGW_GXX ${CMAKE_CXX_COMPILER})
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET i686-w64-mingw32)
set(CMAKE_CXX_COMPILER_TARGET i686-w64-mingw32)
set(hushpad_gxxinclude /usr/lib/gcc/i686-w64-mingw32/12-win32/include/c++)
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -isystem ${hushpad_gxxinclude} \
-isystem ${hushpad_gxxinclude}/i686-w64-mingw32 -isystem ${hushpad_gxxinclude}/backward")
# Archives of clang's bitcode (LTO) need an archiver that indexes it.
set(CMAKE_AR /usr/bin/llvm-ar)
set(CMAKE_RANLIB /usr/bin/llvm-ranlib)
set(CMAKE_NM /usr/bin/i686-w64-mingw32-nm)
# clang's driver alone does not find gcc's libraries; the program's link names them
# (program.cmake), so the compiler checks stop at compiling.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
