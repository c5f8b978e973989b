// UTF-8 to UTF-16 and back for paths and the program's own texts.
#include "widen.h"

#include <windows.h>

WidePath::WidePath(const char* utf8) {
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, text, pathlimit);
    // A refused conversion can leave part of the name in text without a terminator; cutting at the
    // first unit keeps get() a valid string.
    if (n <= 0) text[0] = L'\0';
}

std::wstring widen(const char* utf8) {
    if (!utf8 || !*utf8) return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (n <= 1) return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &out[0], n);
    // The -1 length makes n count the terminator: "ab" gives n = 3, and dropping the last unit
    // leaves 2.
    out.pop_back();
    return out;
}

std::wstring widen(const std::string& utf8) {
    // Passing c_str() ends the text at the first zero byte inside utf8.
    return widen(utf8.c_str());
}

std::string narrow(const wchar_t* utf16, int length) {
    // A zero first unit means empty only when length is negative; a counted text may begin with
    // one.
    if (!utf16 || length == 0 || (length < 0 && !*utf16)) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, length, nullptr, 0, nullptr,
                                nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, length, &out[0], n, nullptr, nullptr);
    // A counted length of -1 includes the terminator.
    if (length < 0) out.pop_back();
    return out;
}
