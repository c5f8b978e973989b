# The shipped program's build (HUSHPAD_PROGRAM_ONLY): every byte of Hushpad.exe is paid once per
# note, and its bytes must be the same wherever the same commit is built. docs/size.md says what
# each choice here saves.

# One user-interface thread: statics need no guard (and so no thread library). No compiler
# version string in every object.
target_compile_options(hushpad_options INTERFACE -fno-threadsafe-statics -fno-ident)

# Compiled by clang (mingw-i686-win32.cmake) for its smaller code: -Oz, and the whole program
# optimised at the link (-flto; lld links clang's bitcode). Every function keeps the options of
# its file (the crypto's -O2, container/CMakeLists.txt), which LTO honours per function. With a
# frame pointer the unwind tables say once where the frame is instead of after every push of
# an argument, which costs less than it saves. Exceptions are DWARF ones, as gcc's, unwound by
# gcc's libgcc through both compilers' frames.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(hushpad_lto -flto)
  target_compile_options(hushpad_options INTERFACE -fdwarf-exceptions -fno-omit-frame-pointer
    ${hushpad_lto})
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(hushpad_options INTERFACE -Oz)
  endif()
  add_link_options(${hushpad_lto})
endif()

# Linked with lld through the clang driver (Debian's MinGW gcc always runs GNU ld): it drops
# unreferenced sections that GNU ld's script keeps for their .eh_frame, and it writes no timestamp.
# The start files are gcc's, as gcc links them: its crtbegin.o registers the unwind tables
# (.eh_frame) with the unwinder and its crtend.o ends them; the clang driver would take
# MinGW-w64's, which do neither, and then every exception ends the program.
find_program(HUSHPAD_CLANG clang++ REQUIRED)
find_program(HUSHPAD_LLD ld.lld REQUIRED)  # what -fuse-ld=lld runs
find_program(HUSHPAD_DLLTOOL llvm-dlltool REQUIRED)
# The build machine's own C compiler, for the checksum tool.
find_program(HUSHPAD_HOSTCC NAMES cc gcc clang REQUIRED)
# gcc's own driver says where they are, also when clang compiles (mingw-i686-win32.cmake).
if(NOT HUSHPAD_MINGW_GXX)
  set(HUSHPAD_MINGW_GXX ${CMAKE_CXX_COMPILER})
endif()
execute_process(COMMAND ${HUSHPAD_MINGW_GXX} -print-libgcc-file-name
  OUTPUT_VARIABLE hushpad_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(hushpad_gccdir ${hushpad_libgcc} DIRECTORY)
foreach(start crt2u crtbegin crtend)
  execute_process(COMMAND ${HUSHPAD_MINGW_GXX} -print-file-name=${start}.o
    OUTPUT_VARIABLE hushpad_${start} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(CMAKE_CXX_LINK_EXECUTABLE "${HUSHPAD_CLANG} --target=i686-w64-mingw32 -fuse-ld=lld \
-Wno-unused-command-line-argument \
-nostartfiles -L${hushpad_gccdir} <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> ${hushpad_crt2u} \
${hushpad_crtbegin} <OBJECTS> -o <TARGET> <LINK_LIBRARIES> ${hushpad_crtend}")

# The system DLLs' import libraries, remade by llvm-dlltool in the short form (from the names in
# MinGW-w64's own): lld makes only the entries that are used from them, where the long form
# brings a jump stub for every function, kept even when the call goes through the import
# address. lld also delay-loads only imports from such libraries: the DLLs that start-up does
# not need (HUSHPAD_DELAYLOAD) are loaded at their first call.
set(HUSHPAD_IMPORTS kernel32 user32 gdi32 advapi32 comctl32 comdlg32 shell32)
set(HUSHPAD_DELAYLOAD comdlg32 shell32)
set(hushpad_importlibs)
foreach(dll ${HUSHPAD_IMPORTS})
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
  set(dir ${CMAKE_BINARY_DIR}/imports)
  file(WRITE ${dir}/${dll}.def "${def}")
  # -k: imported by the plain name, as the DLLs export them (the @n stays in the symbol).
  execute_process(COMMAND ${HUSHPAD_DLLTOOL} -m i386 -k -d ${dir}/${dll}.def -l ${dir}/lib${dll}.a
    COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND hushpad_importlibs ${dir}/lib${dll}.a)
  if(dll IN_LIST HUSHPAD_DELAYLOAD)
    list(APPEND hushpad_importlibs -Wl,--delayload=${dll}.dll)
  endif()
endforeach()

# hushpad_shipped(TARGET): the program's link: short import libraries and delayed DLLs, the stack
# GNU ld gave it (2 MB; lld's default is 1 MB), ASLR and DEP on, no timestamp, stripped (but in a
# Debug build), a linker map for scripts/size.sh, and the PE CheckSum set after the link (lld 14
# has no option for it; cmake/pechecksum.c, built for the build machine), which hushpad-cli and
# File > Open compare with the bytes to tell a whole program from a damaged one.
function(hushpad_shipped target)
  # Before MinGW-w64's import libraries on the command line, so lld takes the symbols from these.
  target_link_libraries(${target} PRIVATE ${hushpad_importlibs})
  # No pseudo-relocations (program/runtime.cpp has the empty relocator): an import that would
  # need one fails the link.
  target_link_options(${target} PRIVATE -Wl,--disable-runtime-pseudo-reloc)
  target_link_options(${target} PRIVATE -Wl,--stack=0x200000 -Wl,--dynamicbase -Wl,--nxcompat
    -Wl,--no-insert-timestamp -Wl,--Map=${CMAKE_BINARY_DIR}/Hushpad.map)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_link_options(${target} PRIVATE -s)
  endif()
  set(tool ${CMAKE_BINARY_DIR}/pechecksum)
  add_custom_command(OUTPUT ${tool}
    COMMAND ${HUSHPAD_HOSTCC} -O2 -o ${tool} ${PROJECT_SOURCE_DIR}/cmake/pechecksum.c
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/pechecksum.c VERBATIM)
  add_custom_target(${target}_pechecksum DEPENDS ${tool})
  add_dependencies(${target} ${target}_pechecksum)
  add_custom_command(TARGET ${target} POST_BUILD COMMAND ${tool} $<TARGET_FILE:${target}> VERBATIM)
endfunction()
