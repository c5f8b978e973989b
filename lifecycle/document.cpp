// Document, its load and save, the start-up load with its prompt, and the save pipeline.
#include "document.h"

#include <windows.h>

#include <vector>

#include "carrierfile.h"
#include "fileenddata.h"
#include "messages.h"
#include "startup.h"

WindowGeometry windowgeometry;

class DocumentImpl {
public:
    SealedNote note;
    std::string path;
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

bool Document::load(const std::string& path) {
    FileEndData trailer(path, true);
    if (!trailer.found()) return false;
    std::vector<unsigned char> data;
    // The copy of the name is made before the note changes: a note from one carrier under the
    // name of another would be saved over the wrong file.
    std::string newpath = path;
    if (!trailer.read(data) || !impl->note.parse(data)) return false;
    impl->path.swap(newpath);
    return true;
}

bool Document::save() {
    if (impl->note.readonly()) {
        showerror(text::readonlyrefused);
        return false;
    }
    return writecarrier(*this, impl->path);
}

bool Document::saveas(const std::string& destination) {
    if (!writecarrier(*this, destination)) return false;
    impl->path = destination;
    return true;
}

void Document::clear() {
    impl->path.clear();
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

// Sets each zero-terminated form of the entry as the key in turn until one opens the note. False
// with the last form's key set when none does.
bool trykeys(SealedNote& note, const Plaintext& forms) {
    const unsigned char* bytes = forms.data();
    uint32_t start = 0;
    for (uint32_t i = 0; i < forms.size(); ++i) {
        if (bytes[i] != 0) continue;
        Plaintext form;
        form.append(bytes + start, i + 1 - start);
        note.setkey(form);
        if (note.checkkey()) return true;
        start = i + 1;
    }
    return false;
}

// The save pipeline proper. ours turns true once tmp names a file this save made, so that the
// caller removes it on an exception and never a file of the user's that a drawn name hit.
bool writecarrierto(Document& document, const std::string& destination, std::string& tmp,
                    bool& ours) {
    // A file of the user's that happens to carry a temporary name must not be overwritten (and
    // then removed when the copy fails).
    if (destination.size() >= MAX_PATH ||
        !freetempname(dirpart(destination), "Hushpad", "tmp", tmp))
        return false;
    ours = true;
    if (!copywritable(startupstate.selfpath, tmp.c_str())) {
        // CopyFileA may leave a partial file behind when it fails half way.
        removefile(tmp.c_str());
        return false;
    }
    SealedNote& note = document.note();
    note.setwindowsize(windowgeometry.width, windowgeometry.height);
    note.setmaximized(windowgeometry.maximized);
    return finishcarrier(note, tmp, destination) == CarrierWrite::ok;
}

}  // namespace

OpenResult opencarrier(const std::string& path, Document& document, PassphrasePrompt ask) {
    try {
        FileEndData trailer(path, true);
        if (!trailer.found()) return OpenResult::notrailer;
        if (!document.load(path)) {
            showerror(text::loaderror);
            return OpenResult::failed;
        }
    } catch (const FEDError&) {
        showerror(text::loaderror);
        return OpenResult::failed;
    }
    SealedNote& note = document.note();
    if (note.checkkey()) return OpenResult::opened;
    for (;;) {
        Plaintext forms;
        if (!ask(forms)) return OpenResult::cancelled;
        if (trykeys(note, forms)) return OpenResult::opened;
        showerror(text::wrongpassphrase);
    }
}

bool writecarrier(Document& document, const std::string& destination) {
    std::string tmp;
    bool ours = false;
    try {
        return writecarrierto(document, destination, tmp, ours);
    } catch (...) {
        // Memory ran out part-way (the only exception a save can meet): the old carrier has not
        // been replaced, so removing the copy leaves everything as it was.
        if (ours) removefile(tmp.c_str());
        return false;
    }
}
