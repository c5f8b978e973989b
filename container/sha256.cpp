// SHA-256 (FIPS 180-2): the compression function and the byte-counting context that feeds it;
// the context hands its blocks to shani.cpp when the hardware path is chosen.
#include "sha256.h"

#include <cstring>

#include "bytes.h"
#include "os.h"
#include "shani.h"

// The round constants: the first 32 bits of the fractional parts of the cube roots of the first
// 64 primes. One table for both paths (shani.h).
alignas(16) const uint32_t sha256roundconstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

namespace {

// -1 until first use, then 1 for the SHA extensions and 0 for the portable code: a plain global,
// set once by the program's one thread.
signed char hardwarechoice = -1;

bool hardware() {
    if (hardwarechoice < 0) hardwarechoice = sha256hardwareavailable() ? 1 : 0;
    return hardwarechoice != 0;
}

inline uint32_t rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// The sigma functions nest their rotations (rotr(x ^ rotr(x, 9), 11) is rotr(x, 11) ^ rotr(x, 20)),
// which saves a copy and an XOR each on processors whose rotate overwrites its operand.
inline uint32_t bigsigma0(uint32_t x) {
    return rotr(x ^ rotr(x ^ rotr(x, 9), 11), 2);
}
inline uint32_t bigsigma1(uint32_t x) {
    return rotr(x ^ rotr(x ^ rotr(x, 14), 5), 6);
}
inline uint32_t smallsigma0(uint32_t x) {
    return rotr(x ^ rotr(x, 11), 7) ^ (x >> 3);
}
inline uint32_t smallsigma1(uint32_t x) {
    return rotr(x ^ rotr(x, 2), 17) ^ (x >> 10);
}
inline uint32_t choose(uint32_t x, uint32_t y, uint32_t z) {
    return z ^ (x & (y ^ z));
}

// One round. The caller rotates the names of the working variables from round to round, so
// only d and h are written and nothing is shuffled between registers. Majority(a, b, c) is
// b ^ ((a ^ b) & (b ^ c)), and this round's a ^ b is the next round's b ^ c: x receives it,
// y holds the previous round's, and the two swap names from round to round.
#define ROUND(a, b, c, d, e, f, g, h, i, x, y)                                                     \
    do {                                                                                           \
        uint32_t t1 = h + bigsigma1(e) + choose(e, f, g) + sha256roundconstants[i] + w[i];         \
        d += t1;                                                                                   \
        x = a ^ b;                                                                                 \
        h = t1 + bigsigma0(a) + (b ^ (x & y));                                                     \
    } while (0)

// Compresses one block into state, with w as the schedule's scratch. The processors that hash
// most notes take the hardware path, so this one is written for size: the whole schedule first,
// then the rounds as a loop over groups of eight, after which the names are back in place.
inline void compress(uint32_t state[8], const unsigned char* block, uint32_t w[64]) {
    for (int i = 0; i < 16; ++i)
        w[i] = dec32be(block + 4 * i);
    for (int i = 16; i < 64; ++i)
        w[i] = w[i - 16] + smallsigma0(w[i - 15]) + w[i - 7] + smallsigma1(w[i - 2]);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    uint32_t x, y = b ^ c;
    for (int i = 0; i < 64; i += 8) {
        ROUND(a, b, c, d, e, f, g, h, i, x, y);
        ROUND(h, a, b, c, d, e, f, g, i + 1, y, x);
        ROUND(g, h, a, b, c, d, e, f, i + 2, x, y);
        ROUND(f, g, h, a, b, c, d, e, i + 3, y, x);
        ROUND(e, f, g, h, a, b, c, d, i + 4, x, y);
        ROUND(d, e, f, g, h, a, b, c, i + 5, y, x);
        ROUND(c, d, e, f, g, h, a, b, i + 6, x, y);
        ROUND(b, c, d, e, f, g, h, a, i + 7, y, x);
    }

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

#undef ROUND

// The one place compress is expanded. The schedule is a local of this frame, where no caller's
// pointer can reach it, and holds message words (a passphrase, for the note key): it is wiped
// once after the run of blocks rather than after every block.
void compressblocks(uint32_t state[8], const unsigned char* data, uint32_t count) {
    if (hardware()) {
        shanicompress(state, data, count);
        return;
    }
    uint32_t w[64];
    for (; count != 0; --count, data += 64)
        compress(state, data, w);
    securewipe(w, sizeof w);
}

const unsigned char padding[64] = {0x80};

}  // namespace

Sha256::~Sha256() {
    securewipe(this, sizeof *this);
}

void Sha256::init() {
    total = 0;
    totalhigh = 0;
    state[0] = 0x6a09e667;
    state[1] = 0xbb67ae85;
    state[2] = 0x3c6ef372;
    state[3] = 0xa54ff53a;
    state[4] = 0x510e527f;
    state[5] = 0x9b05688c;
    state[6] = 0x1f83d9ab;
    state[7] = 0x5be0cd19;
}

void Sha256::transform(const unsigned char block[64]) {
    compressblocks(state, block, 1);
}

void Sha256::update(const void* data, uint32_t len) {
    if (len == 0) return;
    const unsigned char* in = static_cast<const unsigned char*>(data);
    uint32_t left = total & 63;
    total += len;
    if (total < len) ++totalhigh;

    if (left != 0 && len >= 64 - left) {
        uint32_t fill = 64 - left;
        std::memcpy(buffer + left, in, fill);
        compressblocks(state, buffer, 1);
        in += fill;
        len -= fill;
        left = 0;
    }
    if (len >= 64) {
        compressblocks(state, in, len / 64);
        in += len & ~63u;
        len &= 63;
    }
    if (len != 0) std::memcpy(buffer + left, in, len);
}

void Sha256::finish(unsigned char out[32]) {
    unsigned char length[8];
    enc32be(length, (totalhigh << 3) | (total >> 29));
    enc32be(length + 4, total << 3);

    uint32_t last = total & 63;
    update(padding, last < 56 ? 56 - last : 120 - last);
    update(length, 8);

    for (int i = 0; i < 8; ++i)
        enc32be(out + 4 * i, state[i]);
    securewipe(buffer, sizeof buffer);
}

void sha256(const void* data, uint32_t len, unsigned char out[32]) {
    Sha256 context;
    context.init();
    context.update(data, len);
    context.finish(out);
}

CryptoPath sha256path() {
    return hardware() ? CryptoPath::hardware : CryptoPath::portable;
}

bool setsha256path(CryptoPath path) {
    if (path == CryptoPath::hardware && !sha256hardwareavailable()) return false;
    hardwarechoice = path == CryptoPath::hardware ? 1 : 0;
    return true;
}
