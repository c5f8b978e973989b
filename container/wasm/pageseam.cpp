// The page's entry points over the container: the open, unseal, seal and save steps the program
// takes, with the page's buffers wiped on the way in.
#include "pageseam.h"

#include <emscripten.h>

#include <cstring>
#include <string>
#include <vector>

#include "aes.h"
#include "carrier.h"
#include "os.h"
#include "passphraseforms.h"
#include "plaintext.h"
#include "programfile.h"
#include "sealednote.h"
#include "strength.h"

namespace {

// The page's one note. A pointer, so that a fresh open starts from a fresh SealedNote.
SealedNote* current = nullptr;
std::string programpath;  // the file whose first programlength bytes go in front of the note
uint32_t programlength = 0;
Plaintext revealed;
// The lock sealed an empty text: an empty note cannot prove a key, so one byte stands in.
bool lockedempty = false;
uint32_t strengthamount = 0;

void freshnote() {
    delete current;
    current = new SealedNote;
    lockedempty = false;
}

// Takes the page's buffer into a Plaintext and wipes the buffer.
void takein(unsigned char* bytes, uint32_t n, Plaintext& out) {
    out.clear();
    if (n != 0) out.append(bytes, n);
    securewipe(bytes, n);
}

// The editor's text as the program keeps it: each LF as CR LF. The editor gives LF only.
void withcrlf(unsigned char* utf8, uint32_t n, Plaintext& out) {
    uint32_t breaks = 0;
    for (uint32_t i = 0; i < n; ++i)
        breaks += utf8[i] == '\n';
    out.clear();
    out.reserve(n + breaks);
    out.resize(n + breaks);
    unsigned char* to = out.data();
    for (uint32_t i = 0; i < n; ++i) {
        if (utf8[i] == '\n') *to++ = '\r';
        *to++ = utf8[i];
    }
    securewipe(utf8, n);
}

// Tries each zero-ended form in forms as the key; true (key set, the text in revealed) when one
// opens the note. gettext checks the key as it deciphers, so the right form costs one pass over
// the payload, not a check and then a second pass for the text.
bool tryforms(const Plaintext& forms) {
    const unsigned char* p = forms.data();
    uint32_t at = 0;
    while (at < forms.size()) {
        uint32_t end = at;
        while (end < forms.size() && p[end] != 0)
            ++end;
        Plaintext form(end + 1 - at);
        form.append(p + at, end + 1 - at);
        current->setkey(form);
        if (current->gettext(revealed)) return true;
        at = end + 1;
    }
    current->clearkey();
    return false;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void hushpad_start() {
    aesbuildtables();
    if (current == nullptr) current = new SealedNote;
    // The browser first runs WebAssembly through a quick baseline compiler and swaps in its
    // optimised code only at a function's next call, never inside a running loop: a note
    // sealed and unsealed here, while nobody waits, makes the cipher's loops optimised before
    // the first real open, which otherwise deciphers all of a large note on the slow code.
    Plaintext passphrase, text, back;
    passphrase.append("warm", 5);
    text.resize(65536);
    std::memset(text.data(), 'x', text.size());
    SealedNote warm;
    warm.setkey(passphrase);
    warm.settext(text);
    warm.gettext(back);
}

EMSCRIPTEN_KEEPALIVE int hushpad_open(const char* path) {
    SealedNote note;
    CarrierInfo info = readcarrier(path, note);
    switch (info.state) {
    case CarrierState::note:
        break;
    case CarrierState::nonote:
        return programfacts(path, info.filesize).hushpad ? hushpadprogram : hushpadnotcarrier;
    case CarrierState::damaged:
        return hushpaddamaged;
    case CarrierState::missing:
    case CarrierState::unreadable:
        return hushpadunreadable;
    }
    // Only a note that is there replaces the one being edited: a wrong file changes nothing.
    freshnote();
    revealed.clear();
    std::vector<unsigned char> data;
    note.serialize(data);
    current->parse(data);
    programpath = path;
    programlength = info.offset;
    return current->isempty() ? hushpademptynote : hushpadnote;
}

EMSCRIPTEN_KEEPALIVE void hushpad_new(const char* program) {
    freshnote();
    revealed.clear();
    programpath = program;
    programlength = file(program, FileMode::read).size();
}

EMSCRIPTEN_KEEPALIVE int hushpad_unlock(unsigned char* utf16, uint32_t bytes) {
    Plaintext passphrase, forms;
    takein(utf16, bytes, passphrase);
    revealed.clear();
    // An empty note opens under any key: there is nothing to unseal and no key to prove.
    if (current->isempty()) return 0;
    openingforms(passphrase, 950, forms);
    if (!tryforms(forms)) return 0;
    if (lockedempty) revealed.clear();
    lockedempty = false;
    return 1;
}

EMSCRIPTEN_KEEPALIVE const unsigned char* hushpad_revealed() {
    return revealed.data();
}

EMSCRIPTEN_KEEPALIVE uint32_t hushpad_revealedsize() {
    return revealed.size();
}

EMSCRIPTEN_KEEPALIVE void hushpad_forget() {
    revealed.clear();
}

EMSCRIPTEN_KEEPALIVE int hushpad_setpassphrase(unsigned char* utf16, uint32_t bytes) {
    Plaintext passphrase, form;
    takein(utf16, bytes, passphrase);
    if (passphrase.size() == 0) return 1;
    if (!passphraseform(passphrase, 950, FormRule::exact, form)) return 2;
    // The zero byte alone is an empty passphrase, whatever the code page made of the text.
    if (form.size() <= 1) return 1;
    current->setkey(form);
    return 0;
}

EMSCRIPTEN_KEEPALIVE int hushpad_strength(unsigned char* utf16, uint32_t bytes) {
    Plaintext passphrase;
    takein(utf16, bytes, passphrase);
    StrengthEstimate e = estimatestrengthutf16(reinterpret_cast<const char16_t*>(passphrase.data()),
                                               passphrase.size() / 2);
    strengthamount = e.amount;
    return static_cast<int>(e.strength) + 4 * static_cast<int>(e.time) + (e.beyond ? 32 : 0);
}

EMSCRIPTEN_KEEPALIVE uint32_t hushpad_strengthamount() {
    return strengthamount;
}

EMSCRIPTEN_KEEPALIVE int hushpad_haskey() {
    return current->haskey() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int hushpad_readonly() {
    return current->readonly() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int hushpad_seal(unsigned char* utf8, uint32_t bytes) {
    Plaintext text;
    withcrlf(utf8, bytes, text);
    if (!current->haskey()) return 1;
    if (text.size() == 0) return 2;
    current->settext(text);
    lockedempty = false;
    return 0;
}

EMSCRIPTEN_KEEPALIVE int hushpad_save(const char* destination) {
    NamedTemporary tmp;
    return static_cast<int>(savecarrier(
        *current, ProgramPart::prefix(programpath.c_str(), programlength), destination, tmp));
}

EMSCRIPTEN_KEEPALIVE int hushpad_lock(unsigned char* utf8, uint32_t bytes) {
    Plaintext text;
    withcrlf(utf8, bytes, text);
    if (!current->haskey()) return 1;
    lockedempty = text.size() == 0;
    if (lockedempty) text.append("\n", 1);
    current->settext(text);
    current->clearkey();
    revealed.clear();
    return 0;
}
}
