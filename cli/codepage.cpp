// A typed passphrase, UTF-8, as the code-page bytes of the container's passphrase forms.
#include "notetext.h"
#include "os.h"
#include "passphraseforms.h"
#include "system.h"

Conversion toutf16(const Plaintext& utf8, Plaintext& utf16) {
    utf16.clear();
    utf16.reserve(utf8.size() * 2);
    for (uint32_t at = 0, codepoint; at < utf8.size();) {
        if (!nextcodepoint(utf8.data(), utf8.size(), at, codepoint)) {
            utf16.clear();
            return Conversion::notutf8;
        }
        // No dialog can hand the key derivation a NUL: it would end the passphrase there.
        if (codepoint == 0) {
            utf16.clear();
            return Conversion::unrepresentable;
        }
        unsigned char units[4];
        uint32_t n = 2;
        if (codepoint < 0x10000) {
            units[0] = static_cast<unsigned char>(codepoint);
            units[1] = static_cast<unsigned char>(codepoint >> 8);
        } else {
            uint32_t high = 0xD800 + ((codepoint - 0x10000) >> 10);
            uint32_t low = 0xDC00 + ((codepoint - 0x10000) & 0x3FF);
            units[0] = static_cast<unsigned char>(high);
            units[1] = static_cast<unsigned char>(high >> 8);
            units[2] = static_cast<unsigned char>(low);
            units[3] = static_cast<unsigned char>(low >> 8);
            n = 4;
        }
        utf16.append(units, n);
        securewipe(units, sizeof units);
        securewipe(&codepoint, sizeof codepoint);
    }
    return Conversion::ok;
}

Conversion tocodepage(const Plaintext& utf8, unsigned codepage, bool exact, Plaintext& out) {
    out.clear();
    Plaintext wide, none;
    if (!passphraseform(none, codepage, FormRule::system, out)) return Conversion::nocodepage;
    out.clear();
    Conversion read = toutf16(utf8, wide);
    if (read != Conversion::ok) return read;
    // Not exact: '?' for what the code page lacks, as older versions of the tool sealed.
    return passphraseform(wide, codepage, exact ? FormRule::exact : FormRule::question, out)
               ? Conversion::ok
               : Conversion::unrepresentable;
}
