// Document: the open note (a SealedNote) and the path of the carrier it belongs to; and the save
// pipeline that writes a carrier through a verified temporary file beside the destination.
#pragma once

#include <cstdint>
#include <string>

#include "../container/plaintext.h"
#include "../container/sealednote.h"

// The main window's outer size and maximised state, recorded by the Save commands just before
// a save and copied into the note header by writecarrier.
struct WindowGeometry {
    uint32_t width = 0;
    uint32_t height = 0;
    bool maximized = false;
};
extern WindowGeometry windowgeometry;

class DocumentImpl;

class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    SealedNote& note();
    const std::string& path() const;

    // Reads the note of the carrier at path (no key is touched); on success path() := path.
    // May raise FEDError for a damaged end header.
    bool load(const std::string& path);
    // Refuses a read-only note with "檔案是只讀的."; otherwise writecarrier onto path().
    bool save();
    // writecarrier onto destination; path() := destination on success.
    bool saveas(const std::string& destination);
    // Empty path and empty note; the key is untouched.
    void clear();
    // Re-seals the current text under the new passphrase (or only sets the key when there is
    // no verifiable text).
    void changepassphrase(const Plaintext& passphrase);

private:
    DocumentImpl* impl;
};

// Asks the user for a passphrase into out; false on Cancel. The program passes askpassphrase.
using PassphrasePrompt = bool (*)(Plaintext& out);

// Start-up load of the carrier named by the edit switch, asking until the key checks.
// False only when the file carries no trailer; a failed load ends the process with -1 after
// "載入檔案錯誤!", a cancelled prompt ends it with 0.
bool opencarrier(const std::string& path, Document& document, PassphrasePrompt ask);

// The save pipeline: copy of the running program beside destination, trailer appended, flushed,
// read back and verified, then moved onto destination in one step. On any failure the
// destination is untouched and the temporary file removed.
bool writecarrier(Document& document, const std::string& destination);

// CopyFileA with overwrite, then the read-only attribute of destination cleared.
bool copywritable(const std::string& source, const std::string& destination);
