// The note text's forms: UTF-8 checking, line breaks, and growing buffers without a copy per byte.
#include "notetext.h"

#include <algorithm>
#include <cstring>
#include <new>

// Capacity at least doubles, so appending byte by byte copies the block only now and then. An
// empty buffer asked for 65 bytes goes from 64 to 128.
void makeroom(Plaintext& buffer, uint32_t more) {
    uint32_t need = buffer.size() + more;
    // An unsigned sum that wrapped comes out smaller than what it started from.
    if (need < buffer.size()) throw std::bad_alloc();
    if (need <= buffer.capacity()) return;
    uint32_t grown = buffer.capacity() < 64 ? 64 : buffer.capacity();
    // Past 0x7FFFFFFF a doubling would wrap and the loop might not end, so the exact need is taken
    // instead.
    while (grown < need)
        grown = grown > 0x7FFFFFFFu ? need : grown * 2;
    buffer.reserve(grown);
}

void pushbyte(Plaintext& buffer, unsigned char c) {
    makeroom(buffer, 1);
    buffer.append(&c, 1);
}

// Moves at past the sequence only on success; on false it still marks where the bad sequence
// starts, and codepoint is untouched.
bool nextcodepoint(const unsigned char* text, uint32_t size, uint32_t& at, uint32_t& codepoint) {
    if (at >= size) return false;
    unsigned char lead = text[at];
    uint32_t length, value, minimum;
    if (lead < 0x80) {
        codepoint = lead;
        ++at;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return false;
    }
    // Written as a subtraction because at + length could wrap; at is known to be below size.
    if (size - at < length) return false;
    for (uint32_t i = 1; i < length; ++i) {
        unsigned char c = text[at + i];
        if ((c & 0xC0) != 0x80) return false;
        value = (value << 6) | (c & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach. Surrogates such as ED A0 80 (0xD800) are refused as well.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    codepoint = value;
    at += length;
    return true;
}

namespace {

// What notefrominput learns before it converts: where the text starts (behind a byte-order mark),
// the note's length with every break as CR LF, or why there is no note.
struct InputShape {
    uint32_t at = 0;
    uint64_t length = 0;
};

TextForm inputshape(const Plaintext& input, InputShape& shape, uint32_t& badoffset) {
    const unsigned char* text = input.data();
    uint32_t size = input.size();
    uint32_t at = 0;
    if (size >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) at = 3;
    if (at == size) return TextForm::empty;
    // The editor shows invalid sequences as replacement characters, so a text it would not give
    // back unchanged is refused here rather than stored. ASCII, most of any text, is skipped a
    // word at a time without decoding.
    uint64_t characters = 0;
    for (uint32_t i = at, codepoint; i < size;) {
        uint64_t word;
        if (size - i >= 8 && (std::memcpy(&word, text + i, 8), (word & 0x8080808080808080u) == 0)) {
            characters += 8;
            i += 8;
            continue;
        }
        if (text[i] < 0x80) {
            ++characters;
            ++i;
            continue;
        }
        // Three bytes, as every CJK character, and such characters come in runs: the whole run
        // is checked here without the general decoder, the three bytes of each as one word
        // (lead 1110xxxx, two continuation bytes, no overlong form behind E0, no surrogate behind
        // ED).
        if ((text[i] & 0xF0) == 0xE0) {
            uint32_t j = i, run = 0;
            for (; size - j >= 3; j += 3, ++run) {
                uint32_t w = text[j] | uint32_t{text[j + 1]} << 8 | uint32_t{text[j + 2]} << 16;
                uint32_t form = w & 0x200F;
                if ((w & 0xC0C0F0) != 0x8080E0 || form == 0 || form == 0x200D) break;
            }
            if (run != 0) {
                characters += run;
                i = j;
                continue;
            }
        }
        uint32_t start = i;
        if (!nextcodepoint(text, size, i, codepoint)) {
            badoffset = start;
            return TextForm::notutf8;
        }
        characters += codepoint >= 0x10000 ? 2 : 1;
    }
    // Each CR LF is one line break, in the editor as in the count; each lone CR or LF becomes
    // one, a byte longer.
    uint32_t lf = 0, cr = 0, crlf = 0;
    for (const unsigned char* p = text + at;
         (p = static_cast<const unsigned char*>(std::memchr(p, '\n', text + size - p))); ++p)
        ++lf;
    for (const unsigned char* p = text + at;
         (p = static_cast<const unsigned char*>(std::memchr(p, '\r', text + size - p))); ++p) {
        ++cr;
        if (p + 1 < text + size && p[1] == '\n') ++crlf;
    }
    if (characters - crlf > notelimit) return TextForm::toolong;

    shape.at = at;
    shape.length = uint64_t(size - at) + (lf - crlf) + (cr - crlf);
    return TextForm::ok;
}

// The text between line breaks goes over in one piece, each break as CR LF. The next CR and the
// next LF are each looked for again only once passed. out has room for the whole note.
void forwardbreaks(const unsigned char* text, uint32_t size, uint32_t at, Plaintext& out) {
    static const unsigned char breaks[2] = {'\r', '\n'};
    const unsigned char* end = text + size;
    auto find = [end](const unsigned char* from, unsigned char c) {
        return static_cast<const unsigned char*>(std::memchr(from, c, end - from));
    };
    const unsigned char* nextcr = find(text + at, '\r');
    const unsigned char* nextlf = find(text + at, '\n');
    for (const unsigned char* p = text + at; p < end;) {
        if (nextcr && nextcr < p) nextcr = find(p, '\r');
        if (nextlf && nextlf < p) nextlf = find(p, '\n');
        const unsigned char* next = !nextcr ? nextlf : !nextlf ? nextcr : std::min(nextcr, nextlf);
        if (!next) {
            out.append(p, static_cast<uint32_t>(end - p));
            break;
        }
        out.append(p, static_cast<uint32_t>(next - p));
        out.append(breaks, 2);
        p = next + (*next == '\r' && next + 1 < end && next[1] == '\n' ? 2 : 1);
    }
}

// The last c in text[0, n), or null.
const unsigned char* findlast(const unsigned char* text, uint32_t n, unsigned char c) {
#ifdef __GLIBC__
    return static_cast<const unsigned char*>(memrchr(text, c, n));
#else
    while (n > 0)
        if (text[--n] == c) return text + n;
    return nullptr;
#endif
}

// The same within text's own block, which holds length bytes: from the end down, so that every
// piece moves up over bytes already moved. A lone CR is never followed by the LF of a pair, which
// is met first; the last CR and the last LF are each looked for again only once passed.
void backwardbreaks(unsigned char* text, uint32_t size, uint32_t length) {
    uint32_t from = size, to = length;
    const unsigned char* cr = findlast(text, from, '\r');
    const unsigned char* lf = findlast(text, from, '\n');
    while (from > 0) {
        if (cr && cr >= text + from) cr = findlast(text, from, '\r');
        if (lf && lf >= text + from) lf = findlast(text, from, '\n');
        const unsigned char* last = !cr ? lf : !lf ? cr : std::max(cr, lf);
        uint32_t stop = last ? static_cast<uint32_t>(last - text) + 1 : 0;
        uint32_t n = from - stop;
        to -= n;
        if (to != stop) std::memmove(text + to, text + stop, n);
        if (!last) break;
        from = stop - 1;
        if (*last == '\n' && from > 0 && text[from - 1] == '\r') --from;
        to -= 2;
        text[to] = '\r';
        text[to + 1] = '\n';
    }
}

}  // namespace

TextForm notefrominput(const Plaintext& input, Plaintext& note, uint32_t& badoffset) {
    InputShape shape;
    TextForm form = inputshape(input, shape, badoffset);
    if (form != TextForm::ok) return form;
    Plaintext& out = note;
    out.clear();
    out.reserve(shape.length > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(shape.length));
    forwardbreaks(input.data(), input.size(), shape.at, out);
    return TextForm::ok;
}

TextForm intonote(Plaintext& text, uint32_t& badoffset) {
    InputShape shape;
    TextForm form = inputshape(text, shape, badoffset);
    if (form != TextForm::ok) return form;
    if (shape.length > text.capacity()) {
        Plaintext note;
        notefrominput(text, note, badoffset);
        text.swap(note);
        return TextForm::ok;
    }
    uint32_t size = text.size() - shape.at;
    // The byte-order mark goes first: the way up then starts at the text's first byte.
    if (shape.at != 0) {
        std::memmove(text.data(), text.data() + shape.at, size);
        text.resize(size);
    }
    uint32_t length = static_cast<uint32_t>(shape.length);
    text.resize(length);
    backwardbreaks(text.data(), size, length);
    return TextForm::ok;
}

void notetooutput(const Plaintext& note, bool unixlines, Plaintext& out) {
    out.clear();
    out.reserve(note.size());
    const unsigned char* p = note.data();
    const unsigned char* end = p + note.size();
    if (!unixlines) {
        out.append(p, note.size());
        return;
    }
    // Each piece up to a CR LF goes over whole, without the CR.
    while (p < end) {
        const unsigned char* cr = static_cast<const unsigned char*>(std::memchr(p, '\r', end - p));
        if (!cr) {
            out.append(p, static_cast<uint32_t>(end - p));
            break;
        }
        bool pair = cr + 1 < end && cr[1] == '\n';
        out.append(p, static_cast<uint32_t>(cr - p) + (pair ? 0 : 1));
        p = cr + 1;
    }
}

void unixlinebreaks(Plaintext& text) {
    unsigned char* begin = text.data();
    unsigned char* end = begin + text.size();
    unsigned char* to = begin;
    // Each piece up to a CR LF moves down whole, without the CR; the shrink wipes what is left.
    for (unsigned char* p = begin; p < end;) {
        unsigned char* cr = static_cast<unsigned char*>(std::memchr(p, '\r', end - p));
        unsigned char* stop = cr ? cr : end;
        bool pair = cr && cr + 1 < end && cr[1] == '\n';
        uint32_t n = static_cast<uint32_t>(stop - p) + (cr && !pair ? 1 : 0);
        if (to != p) std::memmove(to, p, n);
        to += n;
        p = cr ? cr + 1 : end;
    }
    text.resize(static_cast<uint32_t>(to - begin));
}
