// Document, its load and save, the start-up load with its prompt, and the save pipeline.
#include "document.h"

#include <windows.h>

#include "carrier.h"
#include "messages.h"
#include "errorbox.h"
#include "startup.h"

WindowGeometry windowgeometry;

class DocumentImpl {
public:
    SealedNote note;
    std::string path;
    Plaintext opened;  // the text deciphered when the note opened, until taken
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
    CarrierInfo found = readcarrier(path, impl->note);
    if (info) *info = found;
    if (!found.parsed) return false;
    impl->path.swap(newpath);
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

bool Document::save() {
    if (impl->note.readonly()) return false;
    return writecarrier(*this, impl->path);
}

bool Document::saveas(const std::string& destination) {
    if (!writecarrier(*this, destination)) return false;
    impl->path = destination;
    return true;
}

void Document::clear() {
    impl->path.clear();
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

bool writecarrier(Document& document, const std::string& destination) {
    if (pathunits(destination) >= MAX_PATH) return false;
    SealedNote& note = document.note();
    note.setwindowsize(windowgeometry.width, windowgeometry.height);
    note.setmaximized(windowgeometry.maximized);
    NamedTemporary tmp;
    try {
        return savecarrier(note, ProgramPart::wholefile(startupstate.selfpath.c_str()), destination, tmp) ==
               CarrierWrite::ok;
    } catch (...) {
        // Memory ran out part-way (the only exception a save can meet): the old carrier has not
        // been replaced and the road has removed its copy, so everything is as it was.
        return false;
    }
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
