// The two spellings of a path or a text on Windows: the program keeps paths (and every text that
// is not a secret) in UTF-8 and hands the system their UTF-16 form at the call.
#pragma once

#include <string>

#include "../os.h"

// A path's UTF-16 form in a buffer of its own, for the seam's calls: nothing is allocated, so a
// step that runs while memory is short (removing a temporary after a failed save) still reaches
// the system. A path beyond pathlimit units, or ill-formed UTF-8, becomes the empty name, which
// every call refuses.
class WidePath {
public:
    explicit WidePath(const char* utf8);
    const wchar_t* get() const { return text; }

private:
    wchar_t text[pathlimit];
};

// The UTF-16 form of utf8. Ill-formed UTF-8 cannot come from narrow(): each bad byte becomes
// U+FFFD, which names no file the program made.
std::wstring widen(const char* utf8);
std::wstring widen(const std::string& utf8);

// The UTF-8 form of length units of utf16 (-1: up to its terminator). Empty when utf16 is not
// well-formed (a lone surrogate, which a file name may hold but UTF-8 cannot spell): the caller
// then has no name for it.
std::string narrow(const wchar_t* utf16, int length = -1);
