// SealedNote: the note header in its stored form, and sealing a note under its passphrase.
#include "sealednote.h"

#include <cstring>
#include <new>

#include "aes.h"
#include "bytes.h"
#include "sha256.h"
#include "os.h"

namespace {

const unsigned char magic[8] = {'H', 'U', 'S', 'H', 'P', 'D', '*', '2'};

// Offsets within the 76-byte note header; integers are little-endian on disk whatever the host.
enum : uint32_t {
    offdigest = 8,
    offiv = 40,
    offpaddedlength = SealedNote::paddedlengthat,
    offtextlength = 60,
    offflags = 64,
    offwidth = 68,
    offheight = 72,
};

// n rounded up to a multiple of block; 0 gives a whole block.
uint32_t roundup(uint32_t n, uint32_t block) {
    if (n == 0) return block;
    uint32_t rest = n % block;
    return rest == 0 ? n : n + block - rest;
}

// count bytes in 0..254. 255 is redrawn rather than reduced modulo 255, which would make 0 twice
// as likely as any other value.
void randomfill(uint32_t count, unsigned char* destination) {
    SealedNote::ivsource(destination, count);
    for (uint32_t i = 0; i < count; ++i) {
        while (destination[i] == 255)
            SealedNote::ivsource(destination + i, 1);
    }
}

// The check value: SHA-256 of the text followed by the IV.
void notedigest(const Plaintext& text, const unsigned char iv[16], unsigned char out[32]) {
    Sha256 context;
    context.init();
    context.update(text.data(), text.size());
    context.update(iv, 16);
    context.finish(out);
}

}  // namespace

class SealedNoteImpl {
public:
    std::vector<unsigned char> payload;
    unsigned char key[32] = {};
    bool haskey = false;
    unsigned char header[SealedNote::headersize] = {};

    SealedNoteImpl() { std::memcpy(header, magic, sizeof magic); }
    ~SealedNoteImpl() { securewipe(key, sizeof key); }
    SealedNoteImpl(const SealedNoteImpl&) = delete;
    SealedNoteImpl& operator=(const SealedNoteImpl&) = delete;

    uint32_t field(uint32_t offset) const { return dec32le(header + offset); }
    void setfield(uint32_t offset, uint32_t value) { enc32le(header + offset, value); }

    void setflag(uint32_t bit, bool on) {
        uint32_t f = field(offflags);
        setfield(offflags, on ? f | bit : f & ~bit);
    }

    // Lengths no sealed note can have. Deciphering under them would read bytes the cipher never
    // wrote, so they are refused like a wrong passphrase.
    bool lengthsusable() const {
        uint32_t padded = field(offpaddedlength);
        return padded % 16 == 0 && field(offtextlength) <= padded;
    }
};

void (*SealedNote::ivsource)(void* p, size_t n) = systemrandom;

SealedNote::SealedNote() : impl(new SealedNoteImpl) {}

SealedNote::~SealedNote() {
    delete impl;
}

void SealedNote::setreadonly(bool on) {
    impl->setflag(flagreadonly, on);
}

void SealedNote::setmaximized(bool on) {
    impl->setflag(flagmaximized, on);
}

bool SealedNote::readonly() const {
    return (impl->field(offflags) & flagreadonly) != 0;
}

bool SealedNote::maximized() const {
    return (impl->field(offflags) & flagmaximized) != 0;
}

uint32_t SealedNote::width() const {
    return impl->field(offwidth);
}

uint32_t SealedNote::height() const {
    return impl->field(offheight);
}

void SealedNote::setwindowsize(uint32_t width, uint32_t height) {
    impl->setfield(offwidth, width);
    impl->setfield(offheight, height);
}

uint32_t SealedNote::flags() const {
    return impl->field(offflags);
}

uint32_t SealedNote::paddedlength() const {
    return impl->field(offpaddedlength);
}

uint32_t SealedNote::textlength() const {
    return impl->field(offtextlength);
}

const unsigned char* SealedNote::header() const {
    return impl->header;
}

const std::vector<unsigned char>& SealedNote::payload() const {
    return impl->payload;
}

bool SealedNote::serialize(std::vector<unsigned char>& out) const {
    out.resize(headersize + impl->payload.size());
    std::memcpy(out.data(), impl->header, headersize);
    if (!impl->payload.empty())
        std::memcpy(out.data() + headersize, impl->payload.data(), impl->payload.size());
    return true;
}

bool SealedNote::parse(const std::vector<unsigned char>& data) {
    if (data.size() < headersize) return false;
    if (std::memcmp(data.data(), magic, sizeof magic) != 0) return false;
    // In 64 bits: a paddedlength near 2^32 must not wrap round to a size that matches.
    uint64_t padded = dec32le(data.data() + offpaddedlength);
    if (data.size() != headersize + padded) return false;
    // The payload first: if its copy cannot be allocated, the note keeps its old header too.
    std::vector<unsigned char> payload(data.begin() + headersize, data.end());
    std::memcpy(impl->header, data.data(), headersize);
    impl->payload.swap(payload);
    return true;
}

bool SealedNote::isempty() const {
    return impl->payload.empty();
}

void SealedNote::setkey(const Plaintext& passphrase) {
    sha256(passphrase.data(), passphrase.size(), impl->key);
    impl->haskey = true;
}

void SealedNote::clearkey() {
    securewipe(impl->key, sizeof impl->key);
    impl->haskey = false;
}

bool SealedNote::haskey() const {
    return impl->haskey;
}

bool SealedNote::checkkey() const {
    if (!impl->haskey || !impl->lengthsusable()) return false;
    Plaintext text = decrypt();
    unsigned char digest[32];
    notedigest(text, impl->header + offiv, digest);
    return std::memcmp(digest, impl->header + offdigest, sizeof digest) == 0;
}

bool SealedNote::gettext(Plaintext& out) const {
    if (impl->payload.empty()) {
        out.clear();
        return true;
    }
    if (!impl->lengthsusable()) return false;
    Plaintext text = decrypt();
    unsigned char digest[32];
    notedigest(text, impl->header + offiv, digest);
    if (std::memcmp(digest, impl->header + offdigest, sizeof digest) != 0) return false;
    // out's former contents end up in text and are wiped with it.
    out.swap(text);
    return true;
}

void SealedNote::settext(const Plaintext& text) {
    seal(impl->key, text);
}

void SealedNote::reseal(const Plaintext& passphrase, const Plaintext& text) {
    unsigned char key[32];
    sha256(passphrase.data(), passphrase.size(), key);
    try {
        seal(key, text);
    } catch (...) {
        securewipe(key, sizeof key);
        throw;
    }
    std::memcpy(impl->key, key, sizeof key);
    impl->haskey = true;
    securewipe(key, sizeof key);
}

void SealedNote::seal(const unsigned char* key, const Plaintext& text) {
    if (text.size() == 0) {
        impl->setfield(offpaddedlength, 0);
        impl->setfield(offtextlength, 0);
        std::memset(impl->header + offdigest, 0, 32);
        std::vector<unsigned char>().swap(impl->payload);
        return;
    }
    uint32_t textlength = text.size();
    // Past this, roundup wraps and the cipher's int length turns negative; no editor text gets
    // near it, so it is treated like any other allocation that cannot be had.
    if (textlength > 0x7FFFFFF0u) throw std::bad_alloc();
    uint32_t padded = roundup(textlength, 16);

    // Everything that allocates comes first, into locals: a half-sealed note (new lengths over
    // the old payload) would never open again.
    std::vector<unsigned char> payload(padded);
    // Text and padding go through one wiping buffer; the padding is zeros, which no reader checks.
    Plaintext block(padded);
    block.append(text.data(), textlength);
    block.resize(padded);
    std::memset(block.data() + textlength, 0, padded - textlength);

    unsigned char iv[16];
    randomfill(16, iv);
    // The chaining value is a copy: cbcencrypt advances it, and the header keeps the IV itself.
    unsigned char chain[16];
    std::memcpy(chain, iv, sizeof chain);
    aesbuildtables();
    AesSchedule schedule;
    schedule.setencrypt(key);
    cbcencrypt(block.data(), payload.data(), static_cast<int>(padded), chain, schedule);
    securewipe(chain, sizeof chain);
    unsigned char digest[32];
    notedigest(text, iv, digest);

    // From here on nothing can fail.
    impl->setfield(offtextlength, textlength);
    impl->setfield(offpaddedlength, padded);
    std::memcpy(impl->header + offiv, iv, sizeof iv);
    std::memcpy(impl->header + offdigest, digest, sizeof digest);
    impl->payload.swap(payload);
}

Plaintext SealedNote::decrypt() const {
    uint32_t padded = impl->field(offpaddedlength);
    unsigned char chain[16];
    std::memcpy(chain, impl->header + offiv, sizeof chain);
    Plaintext text(padded);
    text.resize(padded);
    aesbuildtables();
    AesSchedule schedule;
    schedule.setdecrypt(impl->key);
    cbcdecrypt(impl->payload.data(), text.data(), static_cast<int>(padded), chain, schedule);
    securewipe(chain, sizeof chain);
    // The shrink wipes the deciphered padding.
    text.resize(impl->field(offtextlength));
    return text;
}
