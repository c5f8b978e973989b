// SealedNote: the note held in memory: the 76-byte note header in its stored form, the enciphered
// payload and the note key. Sealing is SHA-256 of the passphrase as key, AES-256-CBC with a
// fresh IV, and SHA-256(text || IV) as the check value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plaintext.h"

class SealedNoteImpl;

class SealedNote {
public:
    static constexpr uint32_t headersize = 76;
    static constexpr uint32_t flagreadonly = 1;
    static constexpr uint32_t flagmaximized = 2;
    // Where the header keeps paddedlength, for a reader that words why parse refused data.
    static constexpr uint32_t paddedlengthat = 56;

    // Empty payload, zero key, no key; header all zero but the magic "HUSHPD*2".
    SealedNote();
    ~SealedNote();
    SealedNote(const SealedNote&) = delete;
    SealedNote& operator=(const SealedNote&) = delete;

    // Stored form.
    // Each sets or clears its own flag bit only; bits this version does not know stay as
    // parse found them.
    void setreadonly(bool on);
    void setmaximized(bool on);
    bool readonly() const;
    bool maximized() const;
    // The outer window size recorded at the last save (0 = not recorded). The save pipeline
    // sets it just before the trailer is written; sealing leaves it alone.
    uint32_t width() const;
    uint32_t height() const;
    void setwindowsize(uint32_t width, uint32_t height);
    uint32_t flags() const;
    uint32_t paddedlength() const;
    uint32_t textlength() const;
    // The headersize bytes as stored: magic (8), digest (32), iv (16), then paddedlength,
    // textlength, flags, width and height as little-endian u32.
    const unsigned char* header() const;
    const std::vector<unsigned char>& payload() const;

    // out (passed in empty) becomes header followed by payload. Always true.
    bool serialize(std::vector<unsigned char>& out) const;
    // Takes header and payload from trailer data. False, with nothing changed, for fewer than
    // 76 bytes, another magic, or a length other than 76 + paddedlength.
    bool parse(const std::vector<unsigned char>& data);
    // The same, taking data's block for the payload instead of a copy of it; data is left empty
    // on true and as it was on false.
    bool parse(std::vector<unsigned char>&& data);
    bool isempty() const;

    // Sealing.
    // key = SHA-256 of all the passphrase's bytes (its terminating zero included).
    void setkey(const Plaintext& passphrase);
    // Overwrites the key with zeros. gettext and settext then work under the all-zero key.
    void clearkey();
    bool haskey() const;
    // False without a key; otherwise true when the payload deciphers to the stored check value.
    // A header whose textlength exceeds paddedlength, or whose paddedlength is not a multiple
    // of 16, is refused before anything is deciphered.
    bool checkkey() const;
    // The save's read-back check: true when data (trailer data as read back from a file) is
    // byte for byte what serialize gives and, for a note that is not empty, opens under the
    // current key; false without a key. A payload settext or reseal made and proved under this
    // key needs the comparison only; any other (parsed, or a key set since) is deciphered from
    // data in the same pass, a few blocks at a time, and must give the check value.
    bool checkstored(const std::vector<unsigned char>& data) const;
    // Trailer data as read back, in order: next gives the next n bytes (at most storedpiece, and
    // valid until the next call), or null when they cannot be had.
    static constexpr uint32_t storedpiece = 4096;
    struct StoredSource {
        const unsigned char* (*next)(void* context, uint32_t n);
        void* context;
    };
    // checkstored for trailer data of length bytes taken from source a piece at a time, so that
    // no second copy of the whole note is held.
    bool checkstored(uint32_t length, const StoredSource& source) const;
    // Empty payload: out cleared, true. Otherwise out takes the text when the check value
    // matches (its former contents are wiped); on a mismatch, or lengths checkkey refuses, out
    // keeps what it held and the result is false. Does not look at haskey.
    bool gettext(Plaintext& out) const;
    // Seals text under the current key with a fresh IV, padding it with zeros to whole blocks,
    // and deciphers each piece of the payload again as it goes to prove that it gives the text.
    // An empty text gives the empty note: lengths 0, zero digest, payload released, IV kept.
    // Does not look at haskey: callers set a key first. Everything is made before the note
    // changes: on std::bad_alloc the note is exactly as it was.
    void settext(const Plaintext& text);
    // setkey(passphrase) and settext(text) as one step: on std::bad_alloc key and note are both
    // as they were, never the new key over the old payload.
    void reseal(const Plaintext& passphrase, const Plaintext& text);

    // Where fresh IV bytes come from: systemrandom unless a test pins them to reproduce a
    // stored note byte for byte. Whatever the source, a byte of 255 is drawn again, so every IV
    // byte lies in 0..254. Must not return 255 forever.
    static void (*ivsource)(void* p, size_t n);

private:
    // settext under key (32 bytes).
    void seal(const unsigned char* key, const Plaintext& text);
    // text (passed in empty) becomes the payload deciphered under the current key and cut to
    // textlength; false when it does not give the check value. The header must have passed the
    // length checks.
    bool decrypt(Plaintext& text) const;

    SealedNoteImpl* impl;
};
