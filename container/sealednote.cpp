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

// How much clear text the key checks hold at a time: small enough to stay in the cache.
constexpr uint32_t checkpiece = SealedNote::storedpiece;

// Bytes that lie together in memory, as a source.
const unsigned char* frommemory(void* context, uint32_t n) {
    const unsigned char*& at = *static_cast<const unsigned char**>(context);
    const unsigned char* piece = at;
    at += n;
    return piece;
}

// Whether the payload (paddedlength bytes from source, which header's lengths say are usable)
// deciphers under key to the check value in header; with expected, the payload must also equal
// it, compared in the same pass.
bool payloadopens(const unsigned char* key, const unsigned char* header,
                  const SealedNote::StoredSource& source, const unsigned char* expected) {
    uint32_t padded = dec32le(header + offpaddedlength);
    uint32_t textleft = dec32le(header + offtextlength);
    unsigned char chain[16];
    std::memcpy(chain, header + offiv, sizeof chain);
    aesbuildtables();
    AesSchedule schedule;
    schedule.setdecrypt(key);
    Sha256 context;
    context.init();
    Plaintext piece(checkpiece);
    piece.resize(checkpiece);
    bool same = true;
    for (uint32_t at = 0; at < padded && same; at += checkpiece) {
        uint32_t n = padded - at < checkpiece ? padded - at : checkpiece;
        const unsigned char* payload = source.next(source.context, n);
        if (!payload || (expected && std::memcmp(payload, expected + at, n) != 0)) {
            same = false;
            break;
        }
        cbcdecrypt(payload, piece.data(), static_cast<int>(n), chain, schedule);
        uint32_t text = textleft < n ? textleft : n;
        context.update(piece.data(), text);
        textleft -= text;
    }
    securewipe(chain, sizeof chain);
    context.update(header + offiv, 16);
    unsigned char digest[32];
    context.finish(digest);
    return same && std::memcmp(digest, header + offdigest, sizeof digest) == 0;
}

}  // namespace

class SealedNoteImpl {
public:
    std::vector<unsigned char> payload;
    unsigned char key[32] = {};
    bool haskey = false;
    // The payload was sealed here under key and deciphered back to its text piece by piece.
    bool verified = false;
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
    impl->verified = false;
    return true;
}

bool SealedNote::parse(std::vector<unsigned char>&& data) {
    if (data.size() < headersize) return false;
    if (std::memcmp(data.data(), magic, sizeof magic) != 0) return false;
    uint64_t padded = dec32le(data.data() + offpaddedlength);
    if (data.size() != headersize + padded) return false;
    std::memcpy(impl->header, data.data(), headersize);
    // The payload moves down over the header within its block: no second block, and nothing
    // here can fail.
    data.erase(data.begin(), data.begin() + headersize);
    impl->payload.swap(data);
    std::vector<unsigned char>().swap(data);
    impl->verified = false;
    return true;
}

bool SealedNote::isempty() const {
    return impl->payload.empty();
}

void SealedNote::setkey(const Plaintext& passphrase) {
    sha256(passphrase.data(), passphrase.size(), impl->key);
    impl->haskey = true;
    impl->verified = false;
}

void SealedNote::clearkey() {
    securewipe(impl->key, sizeof impl->key);
    impl->haskey = false;
    impl->verified = false;
}

bool SealedNote::haskey() const {
    return impl->haskey;
}

bool SealedNote::checkkey() const {
    if (!impl->haskey || !impl->lengthsusable()) return false;
    const unsigned char* at = impl->payload.data();
    return payloadopens(impl->key, impl->header, {frommemory, &at}, nullptr);
}

bool SealedNote::checkstored(const std::vector<unsigned char>& data) const {
    if (data.size() > UINT32_MAX) return false;
    const unsigned char* at = data.data();
    return checkstored(static_cast<uint32_t>(data.size()), {frommemory, &at});
}

bool SealedNote::checkstored(uint32_t length, const StoredSource& source) const {
    if (length != headersize + impl->payload.size()) return false;
    const unsigned char* header = source.next(source.context, headersize);
    if (!header || std::memcmp(header, impl->header, headersize) != 0) return false;
    if (impl->payload.empty()) return true;
    if (!impl->haskey || !impl->lengthsusable()) return false;
    const uint32_t padded = static_cast<uint32_t>(impl->payload.size());
    if (impl->verified) {
        for (uint32_t at = 0; at < padded; at += checkpiece) {
            uint32_t n = padded - at < checkpiece ? padded - at : checkpiece;
            const unsigned char* piece = source.next(source.context, n);
            if (!piece || std::memcmp(piece, impl->payload.data() + at, n) != 0) return false;
        }
        return true;
    }
    // The header read back is the one in memory; the payload deciphered is the one read back.
    return payloadopens(impl->key, impl->header, source, impl->payload.data());
}

bool SealedNote::gettext(Plaintext& out) const {
    if (impl->payload.empty()) {
        out.clear();
        return true;
    }
    if (!impl->lengthsusable()) return false;
    Plaintext text;
    if (!decrypt(text)) return false;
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
        impl->verified = false;
        return;
    }
    uint32_t textlength = text.size();
    // Past this, roundup wraps and the cipher's int length turns negative; no editor text gets
    // near it, so it is treated like any other allocation that cannot be had.
    if (textlength > 0x7FFFFFF0u) throw std::bad_alloc();
    uint32_t padded = roundup(textlength, 16);

    // Everything that allocates comes first, into locals: a half-sealed note (new lengths over
    // the old payload) would never open again.
    std::vector<unsigned char> payload;
    payload.reserve(padded);
    // Before the first touch, which the zero fill below is.
    largeblockhint(payload.data(), padded);
    payload.resize(padded);
    // The cipher reads the text where it lies; only the last piece, which the zero padding
    // completes (no reader checks it), goes through a wiping buffer of its own.
    Plaintext last(checkpiece);
    last.resize(checkpiece);
    Plaintext piece(checkpiece);
    piece.resize(checkpiece);

    unsigned char iv[16];
    randomfill(16, iv);
    // The chaining values are copies: the cipher advances them, and the header keeps the IV.
    unsigned char chain[16], back[16];
    std::memcpy(chain, iv, sizeof chain);
    std::memcpy(back, iv, sizeof back);
    aesbuildtables();
    AesSchedule schedule, inverse;
    schedule.setencrypt(key);
    inverse.setdecrypt(key);
    Sha256 context;
    context.init();
    // Each piece is deciphered again while it is still in the cache and compared with the text
    // itself: this is the save's proof that the payload opens under the key, at the cost of one
    // decipherment instead of a second decipherment and digest over the whole note later. The
    // check value takes the same piece while it is there.
    bool verified = true;
    for (uint32_t at = 0; at < padded; at += checkpiece) {
        uint32_t n = padded - at < checkpiece ? padded - at : checkpiece;
        uint32_t used = textlength - at < n ? textlength - at : n;
        const unsigned char* from = text.data() + at;
        if (used < n) {
            std::memcpy(last.data(), from, used);
            std::memset(last.data() + used, 0, n - used);
            from = last.data();
        }
        cbcencrypt(from, payload.data() + at, static_cast<int>(n), chain, schedule);
        cbcdecrypt(payload.data() + at, piece.data(), static_cast<int>(n), back, inverse);
        if (std::memcmp(piece.data(), from, n) != 0) verified = false;
        context.update(text.data() + at, used);
    }
    securewipe(chain, sizeof chain);
    securewipe(back, sizeof back);
    context.update(iv, 16);
    unsigned char digest[32];
    context.finish(digest);

    // From here on nothing can fail.
    impl->setfield(offtextlength, textlength);
    impl->setfield(offpaddedlength, padded);
    std::memcpy(impl->header + offiv, iv, sizeof iv);
    std::memcpy(impl->header + offdigest, digest, sizeof digest);
    impl->payload.swap(payload);
    impl->verified = verified;
}

bool SealedNote::decrypt(Plaintext& text) const {
    uint32_t padded = impl->field(offpaddedlength);
    uint32_t textleft = impl->field(offtextlength);
    unsigned char chain[16];
    std::memcpy(chain, impl->header + offiv, sizeof chain);
    text.reserve(padded);
    text.resize(padded);
    aesbuildtables();
    AesSchedule schedule;
    schedule.setdecrypt(impl->key);
    // The check value takes each piece while it is still in the cache.
    Sha256 context;
    context.init();
    for (uint32_t at = 0; at < padded; at += checkpiece) {
        uint32_t n = padded - at < checkpiece ? padded - at : checkpiece;
        cbcdecrypt(impl->payload.data() + at, text.data() + at, static_cast<int>(n), chain,
                   schedule);
        uint32_t used = textleft < n ? textleft : n;
        context.update(text.data() + at, used);
        textleft -= used;
    }
    securewipe(chain, sizeof chain);
    context.update(impl->header + offiv, 16);
    unsigned char digest[32];
    context.finish(digest);
    if (std::memcmp(digest, impl->header + offdigest, sizeof digest) != 0) return false;
    // The shrink wipes the deciphered padding.
    text.resize(impl->field(offtextlength));
    return true;
}
