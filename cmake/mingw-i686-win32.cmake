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
# gcc's C++ headers, in gcc's own order, from the search list its driver prints (their folder
# carries gcc's version).
execute_process(COMMAND ${HUSHPAD_MINGW_GXX} -E -x c++ -v -
  INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE hushpad_gxxsearch COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE ".*#include <...> search starts here:\n(.*)\nEnd of search list.*" "\\1"
  hushpad_gxxsearch "${hushpad_gxxsearch}")
string(REPLACE "\n" ";" hushpad_gxxsearch "${hushpad_gxxsearch}")
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++")
foreach(dir ${hushpad_gxxsearch})
  string(STRIP "${dir}" dir)
  if(dir MATCHES "/c\\+\\+(/|$)")
    file(REAL_PATH "${dir}" dir)
    string(APPEND CMAKE_CXX_FLAGS_INIT " -isystem ${dir}")
  endif()
endforeach()
if(NOT CMAKE_CXX_FLAGS_INIT MATCHES "-isystem")
  message(FATAL_ERROR "${HUSHPAD_MINGW_GXX} names no C++ header folder in its search list")
endif()
# Archives of clang's bitcode (LTO) need an archiver that indexes it.
set(CMAKE_AR /usr/bin/llvm-ar)
set(CMAKE_RANLIB /usr/bin/llvm-ranlib)
set(CMAKE_NM /usr/bin/i686-w64-mingw32-nm)
# clang's driver alone does not find gcc's libraries; the program's link names them
# (program.cmake), so the compiler checks stop at compiling.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
