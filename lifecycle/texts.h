// The texts module: which language the program speaks, and a text's form in it, looked up in
// the program's resources (a string table, menus and dialogs per LANGUAGE block of ui/lang/).
#pragma once

#include <windows.h>

#include <string>

namespace text {

// The languages the resources come in: the Traditional Chinese texts and the English ones.
inline constexpr LANGID chinese = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL);
inline constexpr LANGID english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// One text of the program by its string-table id (lifecycle/textids.h). It converts to its form
// in the current language: a terminated string that stays valid for the rest of the process,
// also after a change of language. A text the current language lacks comes in English, then in
// Chinese, and as L"" when the module has no string table at all. Looking up never allocates,
// so the out-of-memory message needs no memory.
class Text {
public:
    constexpr explicit Text(unsigned short id) : id(id) {}
    // Not trivially copyable on purpose: a Text passed to wsprintfW's "..." would go as its id;
    // this makes that a compile error, and the call converts it first.
    constexpr Text(const Text& other) : id(other.id) {}
    operator const wchar_t*() const;
    // A copy, for std::wstring t = text::titleprefix and parameters taking a std::wstring.
    // std::wstring t(text::x) and t = text::x are ambiguous (both conversions fit): copy-initialise.
    operator std::wstring() const { return static_cast<const wchar_t*>(*this); }
    const wchar_t* in(LANGID language) const;
    unsigned short id;
};

// Joining and comparing texts with strings: the standard string operators are templates, which
// cannot deduce through the conversions.
inline std::wstring operator+(const Text& a, const Text& b) {
    return std::wstring(static_cast<const wchar_t*>(a)) + static_cast<const wchar_t*>(b);
}
inline std::wstring operator+(const Text& a, const std::wstring& b) {
    return static_cast<const wchar_t*>(a) + b;
}
inline std::wstring operator+(const std::wstring& a, const Text& b) {
    return a + static_cast<const wchar_t*>(b);
}
inline std::wstring& operator+=(std::wstring& a, const Text& b) {
    return a += static_cast<const wchar_t*>(b);
}
inline bool operator==(const std::wstring& a, const Text& b) {
    return a == static_cast<const wchar_t*>(b);
}
inline bool operator==(const Text& a, const std::wstring& b) {
    return b == static_cast<const wchar_t*>(a);
}
inline bool operator!=(const std::wstring& a, const Text& b) {
    return !(a == b);
}
inline bool operator!=(const Text& a, const std::wstring& b) {
    return !(a == b);
}

// The language of the texts, menus and dialogs from now on; until the first uselanguage, the
// automatic one.
LANGID language();
// Takes the nearest language the resources have: wanted itself, else one of its primary
// language (any Chinese speaks the Traditional Chinese texts), else English.
void uselanguage(LANGID wanted);
// The nearest language to the user's Windows display language (GetUserDefaultUILanguage).
LANGID automaticlanguage();
// The form of menu or dialog template id in the current language, falling back as texts do;
// null when the module has none. Resource data lives as long as the module.
enum class Template : WORD { menu = 4, dialog = 5 };  // RT_MENU, RT_DIALOG
const void* resource(Template type, unsigned id);

}  // namespace text
