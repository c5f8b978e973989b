// Document, its load and save, what its carrier was when last read or written, the start-up
// load with its prompt, and the save pipeline.
#include "document.h"

#include <windows.h>

#include "bytes.h"
#include "carrier.h"
#include "errorbox.h"
#include "fileenddata.h"
#include "handles.h"
#include "leftovers.h"
#include "messages.h"
#include "sha256.h"
#include "startup.h"
#include "win32/widen.h"

namespace {

// What a carrier was at one moment: enough to tell that anyone has written it since, even a
// copy that kept the size and the last-write time of what it replaced.
struct CarrierStamp {
    bool known = false;
    uint64_t size = 0;
    uint64_t written = 0;  // the last-write time
    unsigned char digest[32] = {};
};

bool operator==(const CarrierStamp& a, const CarrierStamp& b) {
    if (!a.known || !b.known || a.size != b.size || a.written != b.written) return false;
    unsigned char differ = 0;
    for (int i = 0; i < 32; ++i)
        differ |= a.digest[i] ^ b.digest[i];
    return differ == 0;
}

enum class Stamped { ok, missing, unreadable };

// stamp := the file at path as it is now, read through one handle that keeps writers out
// meanwhile. The digest covers the end header and the trailer data it announces, or the last 8
// bytes when there is no sound end header. Allocates nothing, so it can run inside a save.
Stamped stampfile(const char* path, CarrierStamp& stamp) {
    stamp = CarrierStamp();
    UniqueFile file(CreateFileW(WidePath(path).get(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Stamped::missing
                                                                              : Stamped::unreadable;
    }
    LARGE_INTEGER length;
    FILETIME written;
    if (!GetFileSizeEx(file.get(), &length) || !GetFileTime(file.get(), nullptr, nullptr, &written))
        return Stamped::unreadable;
    uint64_t size = static_cast<uint64_t>(length.QuadPart);
    uint64_t tail = size < FileEndData::endheadersize ? size : FileEndData::endheadersize;
    unsigned char chunk[16384];
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size - tail);
    DWORD got = 0;
    if (!SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) ||
        !ReadFile(file.get(), chunk, static_cast<DWORD>(tail), &got, nullptr) || got != tail)
        return Stamped::unreadable;
    if (tail == FileEndData::endheadersize && dec32le(chunk) == FileEndData::endmarker &&
        dec32le(chunk + 4) <= size - tail)
        tail += dec32le(chunk + 4);
    at.QuadPart = static_cast<LONGLONG>(size - tail);
    if (!SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN)) return Stamped::unreadable;
    Sha256 hash;
    hash.init();
    for (uint64_t left = tail; left > 0; left -= got) {
        DWORD step = left < sizeof chunk ? static_cast<DWORD>(left) : DWORD(sizeof chunk);
        if (!ReadFile(file.get(), chunk, step, &got, nullptr) || got != step)
            return Stamped::unreadable;
        hash.update(chunk, got);
    }
    hash.finish(stamp.digest);
    stamp.size = size;
    stamp.written = (uint64_t(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    stamp.known = true;
    return Stamped::ok;
}

// The program's temporary, marked in use while the save runs (so that the start of a carrier in
// the same folder does not take it for a leftover), and stamped just before it takes the
// destination's place: the move keeps its size, last-write time and bytes, and nobody else knows
// its name in between, so the stamp is the carrier's as written, with no moment in which another
// writer could slip in unseen.
class StampingTemporary : public NamedTemporary {
public:
    explicit StampingTemporary(CarrierStamp& stamp) : stamp(stamp) {}
    bool create(const std::string& destination) override {
        for (int attempt = 0; attempt < 64; ++attempt) {
            if (!NamedTemporary::create(destination)) return false;
            mark = marktemporary(Leftover::save, path().substr(dirpartsize(path())));
            if (mark) return true;
        }
        return false;
    }
    bool commit(const std::string& destination) override {
        stampfile(path().c_str(), stamp);
        return NamedTemporary::commit(destination);
    }

private:
    CarrierStamp& stamp;
    UniqueHandle mark;
};

// writecarrier, with the carrier written going to stamp on success.
bool writestamped(Document& document, const std::string& destination, const SaveSource& source,
                  CarrierStamp& stamp) {
    if (pathunits(destination) >= MAX_PATH) return false;
    SealedNote& note = document.note();
    note.setwindowsize(source.geometry.width, source.geometry.height);
    note.setmaximized(source.geometry.maximized);
    StampingTemporary tmp(stamp);
    try {
        return savecarrier(note, ProgramPart::wholefile(source.program.c_str()), destination,
                           tmp) == CarrierWrite::ok;
    } catch (...) {
        // Memory ran out part-way (the only exception a save can meet): the old carrier has not
        // been replaced and the road has removed its copy, so everything is as it was.
        return false;
    }
}

}  // namespace

class DocumentImpl {
public:
    SealedNote note;
    std::string path;
    CarrierStamp stamp;  // path's carrier as last read or written
    Plaintext opened;    // the text deciphered when the note opened, until taken
    bool hasopened = false;
};

Document::Document() : impl(new DocumentImpl) {}

Document::~Document() {
    delete impl;
}

SealedNote& Document::note() {
    return impl->note;
}

const std::string& Document::path() const {
    return impl->path;
}

bool Document::load(const std::string& path, CarrierInfo* info) {
    // The copy of the name is made before the note changes: a note from one carrier under the
    // name of another would be saved over the wrong file.
    std::string newpath = path;
    // Taken before the read: a change in between then shows at the next save, where taken
    // afterwards it would pass for what the note holds.
    CarrierStamp stamp;
    stampfile(path.c_str(), stamp);
    CarrierInfo found = readcarrier(path, impl->note);
    if (info) *info = found;
    // A header that can never verify is damage, not a passphrase to ask for again and again.
    if (!found.parsed || found.state != CarrierState::note) return false;
    impl->path.swap(newpath);
    impl->stamp = stamp;
    // A text opened from an earlier note is not this one's.
    impl->opened.clear();
    impl->hasopened = false;
    return true;
}

void Document::taketext(Plaintext& out) {
    if (!impl->hasopened) {
        Plaintext text;
        impl->note.gettext(text);
        out.swap(text);
        return;
    }
    out.swap(impl->opened);
    impl->opened.clear();
    impl->hasopened = false;
}

bool Document::save(const SaveSource& source) {
    if (impl->note.readonly()) return false;
    CarrierStamp written;
    if (!writestamped(*this, impl->path, source, written)) return false;
    impl->stamp = written;
    return true;
}

bool Document::saveas(const std::string& destination, const SaveSource& source) {
    CarrierStamp written;
    if (!writestamped(*this, destination, source, written)) return false;
    impl->path = destination;
    impl->stamp = written;
    return true;
}

bool Document::changedelsewhere() const {
    if (impl->path.empty()) return false;
    CarrierStamp now;
    switch (stampfile(impl->path.c_str(), now)) {
    case Stamped::missing:
        return false;
    case Stamped::unreadable:
        return true;
    case Stamped::ok:
        break;
    }
    return !(now == impl->stamp);
}

bool Document::carrierinuse() const {
    if (impl->path.empty()) return false;
    WidePath path(impl->path.c_str());
    const DWORD everyone = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // The replace needs the old file's deletion; the stamp needs writers out while it reads.
    UniqueFile replaceable(
        CreateFileW(path.get(), DELETE, everyone, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!replaceable) return GetLastError() == ERROR_SHARING_VIOLATION;
    UniqueFile readable(CreateFileW(path.get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
    return !readable && GetLastError() == ERROR_SHARING_VIOLATION;
}

void Document::clear() {
    impl->path.clear();
    impl->stamp = CarrierStamp();
    impl->opened.clear();
    impl->hasopened = false;
    impl->note.settext(Plaintext());
}

void Document::changepassphrase(const Plaintext& passphrase) {
    SealedNote& note = impl->note;
    if (note.isempty() || !note.checkkey()) {
        note.setkey(passphrase);
        return;
    }
    Plaintext text;
    note.gettext(text);
    note.reseal(passphrase, text);
}

namespace {

// Whether the note opens under its key; a note with a payload is deciphered once, into text. The
// empty note keeps no text to hand on and opens as checkkey says.
bool opens(const SealedNote& note, Plaintext& text) {
    if (!note.haskey()) return false;
    return note.isempty() ? note.checkkey() : note.gettext(text);
}

// Sets each zero-terminated form of the entry as the key in turn until one opens the note, whose
// text goes into text. False with the last form's key set when none does.
bool trykeys(SealedNote& note, const Plaintext& forms, Plaintext& text) {
    const unsigned char* bytes = forms.data();
    uint32_t start = 0;
    for (uint32_t i = 0; i < forms.size(); ++i) {
        if (bytes[i] != 0) continue;
        Plaintext form;
        form.append(bytes + start, i + 1 - start);
        note.setkey(form);
        if (opens(note, text)) return true;
        start = i + 1;
    }
    return false;
}

}  // namespace

OpenResult opencarrier(const std::string& path, Document& document, PassphrasePrompt ask) {
    CarrierInfo info;
    if (!document.load(path, &info)) {
        // No end header at all is the caller's to report; anything found there that is no note
        // is reported here.
        if (!info.trailer && info.state != CarrierState::damaged) return OpenResult::notrailer;
        showerror(text::loaderror);
        return OpenResult::failed;
    }
    SealedNote& note = document.note();
    Plaintext text;
    if (!opens(note, text)) {
        for (;;) {
            Plaintext forms;
            if (!ask(forms)) return OpenResult::cancelled;
            if (trykeys(note, forms, text)) break;
            showerror(text::wrongpassphrase);
        }
    }
    document.impl->opened.swap(text);
    document.impl->hasopened = true;
    return OpenResult::opened;
}

bool writecarrier(Document& document, const std::string& destination, const SaveSource& source) {
    CarrierStamp unused;
    return writestamped(document, destination, source, unused);
}

void Document::lock() {
    impl->opened.clear();
    impl->hasopened = false;
    impl->note.clearkey();
}

bool Document::unlock(const Plaintext& forms) {
    Plaintext text;
    try {
        if (!trykeys(impl->note, forms, text)) {
            impl->note.clearkey();
            return false;
        }
    } catch (...) {
        impl->note.clearkey();
        throw;
    }
    impl->opened.swap(text);
    impl->hasopened = true;
    return true;
}
