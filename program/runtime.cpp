// The C++ runtime's failure paths, as Hushpad.exe has them (linked into the program only, not
// into the tests). The library's own versions bring in code the program never needs in every
// carrier: the default terminate handler prints the exception's type through the demangler,
// and its exceptions with messages bring the old reference-counted string along.
#include <bits/functexcept.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <typeinfo>

namespace {

// An error the library reports with a message (an index out of range, a bad argument). The
// program shows its own texts, never an exception's, so the message is not kept.
class LibraryError : public std::exception {
public:
    const char* what() const noexcept override { return "library error"; }
};

[[noreturn]] void libraryerror() { throw LibraryError(); }

}  // namespace

// The library's default terminate handler, under its own name, so the library's version (and
// the demangler it prints the type with, and that one's printf) is never linked: an exception
// that nothing catches ends the program at once, as there is no console to tell.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}

// Pseudo-relocations patch, at start, data imported from a DLL without __declspec(dllimport).
// The program is linked with --disable-runtime-pseudo-reloc, so lld refuses any such import and
// the table is always empty: the C runtime's relocator (and its error messages) has nothing to do.
extern "C" void _pei386_runtime_relocator() {}

// Together these replace the library's whole set (one object there), so none of it is linked.
namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_alloc(); }
// A size beyond what a container can hold is, to the caller, memory that cannot be had.
void __throw_length_error(const char*) { throw bad_alloc(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_bad_exception() { throw bad_exception(); }
void __throw_logic_error(const char*) { libraryerror(); }
void __throw_domain_error(const char*) { libraryerror(); }
void __throw_invalid_argument(const char*) { libraryerror(); }
void __throw_out_of_range(const char*) { libraryerror(); }
void __throw_out_of_range_fmt(const char*, ...) { libraryerror(); }
void __throw_runtime_error(const char*) { libraryerror(); }
void __throw_range_error(const char*) { libraryerror(); }
void __throw_overflow_error(const char*) { libraryerror(); }
void __throw_underflow_error(const char*) { libraryerror(); }

}  // namespace std

// The strings' members, compiled with the program instead of taken from the library's own
// instantiation. clang (mingw-i686-win32.cmake) and gcc pass a member function's hidden result
// pointer differently on i686 (clang in ECX before this, gcc on the stack after it), so a call
// from the program into the library's std::string::substr corrupts the stack. With these
// definitions every string member the program calls is its own.
template class std::__cxx11::basic_string<char>;
template class std::__cxx11::basic_string<wchar_t>;
