# The shipped program's build (HUSHPAD_PROGRAM_ONLY): every byte of Hushpad.exe is paid once per
# note, and its bytes must be the same wherever the same commit is built. docs/size.md says what
# each choice here saves.

# One user-interface thread: statics need no guard (and so no thread library).
target_compile_options(hushpad_options INTERFACE -fno-threadsafe-statics)

# Linked with lld through the clang driver (Debian's MinGW gcc always runs GNU ld): it drops
# unreferenced sections that GNU ld's script keeps for their .eh_frame, and it writes no timestamp.
find_program(HUSHPAD_CLANG clang++ REQUIRED)
find_program(HUSHPAD_LLD ld.lld REQUIRED)
find_program(HUSHPAD_DLLTOOL llvm-dlltool REQUIRED)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
  OUTPUT_VARIABLE hushpad_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(hushpad_gccdir ${hushpad_libgcc} DIRECTORY)
set(CMAKE_CXX_LINK_EXECUTABLE "${HUSHPAD_CLANG} --target=i686-w64-mingw32 -fuse-ld=lld \
-L${hushpad_gccdir} <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")

# DLLs that start-up does not need are loaded at their first call. lld delays only imports from
# short-format import libraries, so these are made with llvm-dlltool from the names in
# MinGW-w64's own import library.
set(HUSHPAD_DELAYLOAD comdlg32 shell32)
set(hushpad_delaylibs)
foreach(dll ${HUSHPAD_DELAYLOAD})
  find_library(hushpad_${dll}_lib NAMES lib${dll}.a REQUIRED)
  execute_process(COMMAND ${CMAKE_NM} ${hushpad_${dll}_lib}
    OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "__imp__[A-Za-z0-9_@]+" imports "${symbols}")
  list(REMOVE_DUPLICATES imports)
  list(SORT imports)
  set(def "LIBRARY ${dll}.dll\nEXPORTS\n")
  foreach(import ${imports})
    string(REGEX REPLACE "^__imp__" "" name ${import})
    string(APPEND def "${name}\n")
  endforeach()
  set(dir ${CMAKE_BINARY_DIR}/delayload)
  file(WRITE ${dir}/${dll}.def "${def}")
  execute_process(COMMAND ${HUSHPAD_DLLTOOL} -m i386 -k -d ${dir}/${dll}.def -l ${dir}/lib${dll}.a
    COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND hushpad_delaylibs ${dir}/lib${dll}.a -Wl,--delayload=${dll}.dll)
endforeach()

# hushpad_shipped(TARGET): the program's link: delayed DLLs, a stack as GNU ld gave it, ASLR
# and DEP on, no timestamp, stripped, and a linker map for scripts/size.sh.
function(hushpad_shipped target)
  target_link_libraries(${target} PRIVATE ${hushpad_delaylibs})
  target_link_options(${target} PRIVATE -s -Wl,--stack=0x200000 -Wl,--dynamicbase -Wl,--nxcompat
    -Wl,--no-insert-timestamp -Wl,--Map=${CMAKE_BINARY_DIR}/Hushpad.map)
endfunction()
