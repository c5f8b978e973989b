#!/usr/bin/env bash
# The shipped program is compiled by clang and linked against gcc's C++ runtime. The two
# compilers pass the hidden result of a member function that returns an object in different
# places on i686, so a call from the program into such a member compiled by gcc breaks the stack
# (this is why runtime.cpp compiles the strings' members with the program). What the program
# may take from gcc's runtime is therefore a known set: the exception machinery, operator
# new/delete and type information, all C calls or virtual functions returning no object. Any
# other runtime object in the linker map fails here: check its calls, then compile it with the
# program (as the strings are) or add it below.
set -euo pipefail
map="$1"
[ -s "$map" ] || { echo "no linker map at $map"; exit 1; }
runtime='^(bad_alloc|bad_cast|bad_typeid|class_type_info|si_class_type_info|tinfo|del_op|del_ops|del_opv|new_handler|new_op|new_opv|new_opvnt|eh_alloc|eh_call|eh_catch|eh_exception|eh_globals|eh_personality|eh_term_handler|eh_terminate|eh_throw|eh_unex_handler|emutls|gthr-win32|unwind-dw2|unwind-dw2-fde|_chkstk|_chkstk_ms|_ctors)\.o$'
# The C runtime's start-up, its msvcrt import stubs and the program's own objects.
other='^(crt2u|crtbegin|crtend)\.o$|^lib32_lib|^libmsvcrt_|\.obj$'
objects="$(sed -nE 's#^[0-9a-f]+ [0-9a-f]+ +[0-9]+ +([^ ]*/)?([^/ ]+\.o(bj)?):\(.*#\2#p' "$map" | sort -u)"
[ -n "$objects" ] || { echo "no objects found in $map"; exit 1; }
bad=0
for o in $objects; do
  if [[ "$o" =~ $runtime ]]; then echo "ok   $o"
  elif [[ "$o" =~ $other ]]; then :
  else echo "FAIL $o: a C++ runtime object outside the known set"; bad=1; fi
done
exit $bad
