// Passphrase forms through the system's own conversion, as the program's dialogs always made them.
#include <windows.h>

#include "../passphraseforms.h"

bool passphraseform(const Plaintext& utf16, unsigned codepage, FormRule rule, Plaintext& out) {
    out.clear();
    if (!IsValidCodePage(codepage)) return false;
    auto units = reinterpret_cast<const wchar_t*>(utf16.data());
    int count = static_cast<int>(utf16.size() / 2);
    if (count == 0) {
        out.resize(1);
        out.data()[0] = 0;
        return true;
    }
    // The UTF-8 code page holds every character and refuses both the best-fit flag and a default
    // character; only a lone surrogate has no exact form there.
    bool utf8 = codepage == CP_UTF8;
    DWORD flags = utf8                       ? (rule == FormRule::exact ? WC_ERR_INVALID_CHARS : 0)
                  : rule == FormRule::system ? 0
                                             : WC_NO_BEST_FIT_CHARS;
    const char* question = !utf8 && rule == FormRule::question ? "?" : nullptr;
    BOOL defaulted = FALSE;
    BOOL* askdefaulted = !utf8 && rule == FormRule::exact ? &defaulted : nullptr;
    int n = WideCharToMultiByte(codepage, flags, units, count, nullptr, 0, question, askdefaulted);
    if (n <= 0 || defaulted) return false;
    out.resize(static_cast<uint32_t>(n) + 1);
    int made = WideCharToMultiByte(codepage, flags, units, count,
                                   reinterpret_cast<char*>(out.data()), n, question, nullptr);
    if (made != n) {
        out.clear();
        return false;
    }
    out.data()[n] = 0;
    return true;
}
