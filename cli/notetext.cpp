// The note text's forms: UTF-8 checking, line breaks, and growing buffers without a copy per byte.
#include "notetext.h"

#include <new>

void makeroom(Plaintext& buffer, uint32_t more) {
    uint32_t need = buffer.size() + more;
    if (need < buffer.size()) throw std::bad_alloc();
    if (need <= buffer.capacity()) return;
    uint32_t grown = buffer.capacity() < 64 ? 64 : buffer.capacity();
    while (grown < need)
        grown = grown > 0x7FFFFFFFu ? need : grown * 2;
    buffer.reserve(grown);
}

void pushbyte(Plaintext& buffer, unsigned char c) {
    makeroom(buffer, 1);
    buffer.append(&c, 1);
}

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
    if (size - at < length) return false;
    for (uint32_t i = 1; i < length; ++i) {
        unsigned char c = text[at + i];
        if ((c & 0xC0) != 0x80) return false;
        value = (value << 6) | (c & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    codepoint = value;
    at += length;
    return true;
}

TextForm notefrominput(const Plaintext& input, Plaintext& note, uint32_t& badoffset) {
    const unsigned char* text = input.data();
    uint32_t size = input.size();
    uint32_t at = 0;
    if (size >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) at = 3;
    if (at == size) return TextForm::empty;

    // The editor shows invalid sequences as replacement characters, so a text it would not give
    // back unchanged is refused here rather than stored.
    uint64_t characters = 0;
    for (uint32_t i = at, codepoint; i < size;) {
        uint32_t start = i;
        if (!nextcodepoint(text, size, i, codepoint)) {
            badoffset = start;
            return TextForm::notutf8;
        }
        bool crlf = codepoint == '\n' && start > at && text[start - 1] == '\r';
        if (!crlf) characters += codepoint >= 0x10000 ? 2 : 1;
    }
    if (characters > notelimit) return TextForm::toolong;

    Plaintext& out = note;
    out.clear();
    // Every lone LF or CR may double; reserving the worst case keeps the copy to one block.
    uint64_t worst = 2ull * (size - at);
    out.reserve(worst > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(worst));
    static const unsigned char crlf[2] = {'\r', '\n'};
    for (uint32_t i = at; i < size; ++i) {
        if (text[i] == '\r') {
            if (i + 1 < size && text[i + 1] == '\n') ++i;
            makeroom(out, 2);
            out.append(crlf, 2);
        } else if (text[i] == '\n') {
            makeroom(out, 2);
            out.append(crlf, 2);
        } else {
            pushbyte(out, text[i]);
        }
    }
    return TextForm::ok;
}

void notetooutput(const Plaintext& note, bool unixlines, Plaintext& out) {
    out.clear();
    out.reserve(note.size());
    const unsigned char* text = note.data();
    for (uint32_t i = 0; i < note.size(); ++i) {
        if (unixlines && text[i] == '\r' && i + 1 < note.size() && text[i + 1] == '\n') continue;
        out.append(text + i, 1);
    }
}
