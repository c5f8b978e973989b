// Document: the open note (a SealedNote), the path of the carrier it belongs to and what that
// carrier was when the note last read or wrote it; and the save pipeline that writes a carrier
// through a verified temporary file beside the destination.
#pragma once

#include <cstdint>
#include <string>

#include "../container/carrier.h"
#include "../container/plaintext.h"
#include "../container/sealednote.h"

// The main window's outer size and maximised state, taken by the Save commands just before a
// save and copied into the note header by writecarrier.
struct WindowGeometry {
    uint32_t width = 0;
    uint32_t height = 0;
    bool maximized = false;
};

// What a save puts into a carrier besides the note: the program whose bytes the carrier starts
// with (the running program, whole: its path), and the window's geometry for the note header.
struct SaveSource {
    std::string program;
    WindowGeometry geometry;
};

// Asks the user for a passphrase into out (passed empty); false on Cancel. out holds one or more
// forms of the entry, each its bytes and one zero byte, tried as the key in turn. The program
// passes askpassphrase; keeping it a parameter keeps lifecycle/ free of the dialogs.
using PassphrasePrompt = bool (*)(Plaintext& out);

enum class OpenResult {
    opened,     // note loaded and its key checks; the editor may show it
    notrailer,  // the file is missing or carries no trailer; nothing was shown
    failed,     // trailer damaged or not a note; "載入檔案錯誤!" was shown
    cancelled,  // the user cancelled the prompt; nothing was shown
};

class DocumentImpl;

class Document {
public:
    // A fresh note (no key, empty payload) and an empty path.
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    SealedNote& note();
    const std::string& path() const;

    // Reads the note of the carrier at path through readcarrier (the whole header included; no
    // key is touched). On success path() := path, and the carrier as it was just before the read
    // is remembered for changedelsewhere. False, with note and path unchanged, when the
    // file has no trailer, its end header is damaged, or its trailer data cannot be read or is
    // not a note, or is a note header whose lengths can never verify (no passphrase could open
    // it). Never throws FEDError. info, when given, receives readcarrier's diagnosis.
    bool load(const std::string& path, CarrierInfo* info = nullptr);
    // out becomes the text opencarrier deciphered when the note opened, once; without one (a
    // document loaded otherwise, or the text already taken) the note is deciphered now, and out
    // is left empty when that fails. out's former contents are wiped.
    void taketext(Plaintext& out);
    // False for a read-only note (nothing touched); otherwise writecarrier onto path() from
    // source. Callers have sealed the text and set a key. Shows nothing. On success the carrier
    // written is what changedelsewhere compares with from now on.
    bool save(const SaveSource& source);
    // writecarrier onto destination, whatever the read-only flag; path() := destination on
    // success (remembered as save does), unchanged on failure.
    bool saveas(const std::string& destination, const SaveSource& source);
    // Whether the carrier at path() is no longer what this document last read from it or wrote
    // to it: its size, its last-write time or its end header and trailer bytes (compared by
    // SHA-256) differ, or it could not be read then or cannot be now. False without a path, and
    // when nothing exists under path() any more (a save writes it anew). Reads the trailer;
    // allocates nothing.
    bool changedelsewhere() const;
    // Whether another program holds the carrier at path() open so that a save cannot replace
    // it now: opened without sharing deletion (a backup tool, an editor) or while writing it.
    // False without a path and when nothing exists under path().
    bool carrierinuse() const;
    // Empty path and empty note; the key is untouched.
    void clear();
    // Re-seals the current text under the new passphrase; only sets the key when the note is
    // empty or the current key does not open it. path() is unchanged: the carrier learns the
    // passphrase at the next save. May throw std::bad_alloc, and then the note is as it was.
    void changepassphrase(const Plaintext& passphrase);
    // The idle lock: wipes the key and any text still waiting for taketext. The sealed note (the
    // carrier's as last read or saved), its header and the path stay, for unlock.
    void lock();
    // Sets each form of an entry (as the passphrase prompt gives them) as the key until one opens
    // the note, whose text then waits for taketext as after opencarrier. False, with the key
    // wiped, when none does. May throw std::bad_alloc, with the key wiped.
    bool unlock(const Plaintext& forms);

private:
    // It leaves the text it deciphered for taketext.
    friend OpenResult opencarrier(const std::string& path, Document& document,
                                  PassphrasePrompt ask);

    DocumentImpl* impl;
};

// Start-up load of the carrier named by the edit switch: loads it into document (fresh, no key)
// and asks until the key of one form of an entry opens the note, whose text then waits in the
// document for taketext (deciphered once), with "無效密碼!" after each wrong passphrase and no limit on
// attempts. The caller ends the process: -1 after notrailer (showing "載入檔案錯誤!" itself)
// and failed, 0 after cancelled. Out of memory it throws std::bad_alloc with document either as
// it was or holding the loaded note under its path.
OpenResult opencarrier(const std::string& path, Document& document, PassphrasePrompt ask);

// The save pipeline: source's geometry into the note header, then the container's savecarrier
// with source's program whole and a NamedTemporary (a copy under freetempname(dirpart(destination),
// "Hushpad", "tmp"); trailer appended, flushed, read back and verified, moved onto destination in
// one step). On failure false, the
// destination is untouched and no temporary file is left. Shows nothing: the Save commands give
// the one message a failure gets. Never throws: running out of memory part-way is a failure like
// the others. A destination or temporary name that would not fit in MAX_PATH - 1 characters
// fails before anything is written. The document's path is left to the caller (saveas rebinds
// it).
bool writecarrier(Document& document, const std::string& destination, const SaveSource& source);
