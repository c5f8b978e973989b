// Passphrase forms from the generated tables, and UTF-8 by hand.
#include "codepagetables.h"

namespace {

void putbyte(Plaintext& out, unsigned char c) {
    out.append(&c, 1);
}

// utf16 as UTF-8: a lone surrogate becomes U+FFFD, as Windows writes it without
// WC_ERR_INVALID_CHARS; false when rule is exact and there is one.
bool utf8form(const Plaintext& utf16, FormRule rule, Plaintext& out) {
    const unsigned char* units = utf16.data();
    uint32_t count = utf16.size() / 2;
    // Worst case: a lone unit takes at most three bytes and a surrogate pair four for its two
    // units; the extra one is for the zero byte tableform adds.
    out.reserve(count * 3 + 1);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t c = units[2 * i] | units[2 * i + 1] << 8;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count) {
            uint32_t low = units[2 * i + 2] | units[2 * i + 3] << 8;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half gives ten bits: D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The extra increment steps over the low half, which would otherwise be
                // read again as a lone surrogate.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // A joined pair is at least 0x10000 by now, so only a lone surrogate gets here.
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (rule == FormRule::exact) return false;
            c = 0xFFFD;
        }
        if (c < 0x80) {
            putbyte(out, static_cast<unsigned char>(c));
        } else if (c < 0x800) {
            putbyte(out, static_cast<unsigned char>(0xC0 | c >> 6));
            putbyte(out, static_cast<unsigned char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            putbyte(out, static_cast<unsigned char>(0xE0 | c >> 12));
            putbyte(out, static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F)));
            putbyte(out, static_cast<unsigned char>(0x80 | (c & 0x3F)));
        } else {
            putbyte(out, static_cast<unsigned char>(0xF0 | c >> 18));
            putbyte(out, static_cast<unsigned char>(0x80 | (c >> 12 & 0x3F)));
            putbyte(out, static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F)));
            putbyte(out, static_cast<unsigned char>(0x80 | (c & 0x3F)));
        }
    }
    return true;
}

// page is an index into formcodepages (0 to 4), not a code page number; tableform has already
// checked it.
bool tablebytes(const Plaintext& utf16, int page, FormRule rule, Plaintext& out) {
    const unsigned char* units = utf16.data();
    uint32_t count = utf16.size() / 2;
    out.reserve(count * 2 + 1);
    for (uint32_t i = 0; i < count; ++i) {
        unsigned unit = units[2 * i] | units[2 * i + 1] << 8;
        unsigned block = codepageindex[page][unit >> 8];
        unsigned bytes = codepagebytes[block][unit & 255];
        // One bit per unit, eight to a byte: for unit 0x3042 the low byte 0x42 picks byte 8, bit
        // 2.
        bool exact = codepageexact[block][(unit & 255) >> 3] >> (unit & 7) & 1;
        if (!exact && rule == FormRule::exact) return false;
        // Under FormRule::system an inexact unit keeps the bytes the table gives.
        if (!exact && rule == FormRule::question) bytes = '?';
        if (bytes > 0xFF) putbyte(out, static_cast<unsigned char>(bytes >> 8));
        putbyte(out, static_cast<unsigned char>(bytes));
    }
    return true;
}

}  // namespace

bool tableform(const Plaintext& utf16, unsigned codepage, FormRule rule, Plaintext& out) {
    out.clear();
    int page = -1;
    for (int p = 0; p < 5; ++p)
        if (formcodepages[p] == codepage) page = p;
    // Past this check, a negative page can only mean UTF-8.
    if (page < 0 && codepage != 65001) return false;
    bool made = page < 0 ? utf8form(utf16, rule, out) : tablebytes(utf16, page, rule, out);
    if (!made) {
        // A failing conversion may already have appended the characters before the inexact one.
        out.clear();
        return false;
    }
    // holdsform relies on this byte to tell the joined forms apart.
    putbyte(out, 0);
    return true;
}
