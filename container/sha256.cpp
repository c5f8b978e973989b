// SHA-256 (FIPS 180-2): the compression function written out round by round, and the
// byte-counting context that feeds it; the context hands its blocks to shani.cpp when the
// hardware path is chosen.
#include "sha256.h"

#include <cstring>

#include "bytes.h"
#include "os.h"
#include "shani.h"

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
#define ROUND(a, b, c, d, e, f, g, h, k, wi, x, y)                                                 \
    do {                                                                                           \
        uint32_t t1 = h + bigsigma1(e) + choose(e, f, g) + (k) + (wi);                             \
        d += t1;                                                                                   \
        x = a ^ b;                                                                                 \
        h = t1 + bigsigma0(a) + (b ^ (x & y));                                                     \
    } while (0)

// Rounds 0 to 15 take their schedule word straight from the block.
#define FIRST(a, b, c, d, e, f, g, h, i, k, x, y)                                                  \
    do {                                                                                           \
        w[i] = dec32be(block + 4 * (i));                                                           \
        ROUND(a, b, c, d, e, f, g, h, k, w[i], x, y);                                              \
    } while (0)

// Later rounds extend the schedule in a ring of 16 words, one word as it is first needed.
#define NEXT(a, b, c, d, e, f, g, h, i, k, x, y)                                                   \
    do {                                                                                           \
        w[(i)&15] +=                                                                               \
            smallsigma1(w[((i)-2) & 15]) + w[((i)-7) & 15] + smallsigma0(w[((i)-15) & 15]);        \
        ROUND(a, b, c, d, e, f, g, h, k, w[(i)&15], x, y);                                         \
    } while (0)

// Compresses one block into state, with w as the schedule's scratch.
inline void compress(uint32_t state[8], const unsigned char* block, uint32_t w[16]) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    uint32_t x, y = b ^ c;

    FIRST(a, b, c, d, e, f, g, h, 0, 0x428a2f98, x, y);
    FIRST(h, a, b, c, d, e, f, g, 1, 0x71374491, y, x);
    FIRST(g, h, a, b, c, d, e, f, 2, 0xb5c0fbcf, x, y);
    FIRST(f, g, h, a, b, c, d, e, 3, 0xe9b5dba5, y, x);
    FIRST(e, f, g, h, a, b, c, d, 4, 0x3956c25b, x, y);
    FIRST(d, e, f, g, h, a, b, c, 5, 0x59f111f1, y, x);
    FIRST(c, d, e, f, g, h, a, b, 6, 0x923f82a4, x, y);
    FIRST(b, c, d, e, f, g, h, a, 7, 0xab1c5ed5, y, x);
    FIRST(a, b, c, d, e, f, g, h, 8, 0xd807aa98, x, y);
    FIRST(h, a, b, c, d, e, f, g, 9, 0x12835b01, y, x);
    FIRST(g, h, a, b, c, d, e, f, 10, 0x243185be, x, y);
    FIRST(f, g, h, a, b, c, d, e, 11, 0x550c7dc3, y, x);
    FIRST(e, f, g, h, a, b, c, d, 12, 0x72be5d74, x, y);
    FIRST(d, e, f, g, h, a, b, c, 13, 0x80deb1fe, y, x);
    FIRST(c, d, e, f, g, h, a, b, 14, 0x9bdc06a7, x, y);
    FIRST(b, c, d, e, f, g, h, a, 15, 0xc19bf174, y, x);
    NEXT(a, b, c, d, e, f, g, h, 16, 0xe49b69c1, x, y);
    NEXT(h, a, b, c, d, e, f, g, 17, 0xefbe4786, y, x);
    NEXT(g, h, a, b, c, d, e, f, 18, 0x0fc19dc6, x, y);
    NEXT(f, g, h, a, b, c, d, e, 19, 0x240ca1cc, y, x);
    NEXT(e, f, g, h, a, b, c, d, 20, 0x2de92c6f, x, y);
    NEXT(d, e, f, g, h, a, b, c, 21, 0x4a7484aa, y, x);
    NEXT(c, d, e, f, g, h, a, b, 22, 0x5cb0a9dc, x, y);
    NEXT(b, c, d, e, f, g, h, a, 23, 0x76f988da, y, x);
    NEXT(a, b, c, d, e, f, g, h, 24, 0x983e5152, x, y);
    NEXT(h, a, b, c, d, e, f, g, 25, 0xa831c66d, y, x);
    NEXT(g, h, a, b, c, d, e, f, 26, 0xb00327c8, x, y);
    NEXT(f, g, h, a, b, c, d, e, 27, 0xbf597fc7, y, x);
    NEXT(e, f, g, h, a, b, c, d, 28, 0xc6e00bf3, x, y);
    NEXT(d, e, f, g, h, a, b, c, 29, 0xd5a79147, y, x);
    NEXT(c, d, e, f, g, h, a, b, 30, 0x06ca6351, x, y);
    NEXT(b, c, d, e, f, g, h, a, 31, 0x14292967, y, x);
    NEXT(a, b, c, d, e, f, g, h, 32, 0x27b70a85, x, y);
    NEXT(h, a, b, c, d, e, f, g, 33, 0x2e1b2138, y, x);
    NEXT(g, h, a, b, c, d, e, f, 34, 0x4d2c6dfc, x, y);
    NEXT(f, g, h, a, b, c, d, e, 35, 0x53380d13, y, x);
    NEXT(e, f, g, h, a, b, c, d, 36, 0x650a7354, x, y);
    NEXT(d, e, f, g, h, a, b, c, 37, 0x766a0abb, y, x);
    NEXT(c, d, e, f, g, h, a, b, 38, 0x81c2c92e, x, y);
    NEXT(b, c, d, e, f, g, h, a, 39, 0x92722c85, y, x);
    NEXT(a, b, c, d, e, f, g, h, 40, 0xa2bfe8a1, x, y);
    NEXT(h, a, b, c, d, e, f, g, 41, 0xa81a664b, y, x);
    NEXT(g, h, a, b, c, d, e, f, 42, 0xc24b8b70, x, y);
    NEXT(f, g, h, a, b, c, d, e, 43, 0xc76c51a3, y, x);
    NEXT(e, f, g, h, a, b, c, d, 44, 0xd192e819, x, y);
    NEXT(d, e, f, g, h, a, b, c, 45, 0xd6990624, y, x);
    NEXT(c, d, e, f, g, h, a, b, 46, 0xf40e3585, x, y);
    NEXT(b, c, d, e, f, g, h, a, 47, 0x106aa070, y, x);
    NEXT(a, b, c, d, e, f, g, h, 48, 0x19a4c116, x, y);
    NEXT(h, a, b, c, d, e, f, g, 49, 0x1e376c08, y, x);
    NEXT(g, h, a, b, c, d, e, f, 50, 0x2748774c, x, y);
    NEXT(f, g, h, a, b, c, d, e, 51, 0x34b0bcb5, y, x);
    NEXT(e, f, g, h, a, b, c, d, 52, 0x391c0cb3, x, y);
    NEXT(d, e, f, g, h, a, b, c, 53, 0x4ed8aa4a, y, x);
    NEXT(c, d, e, f, g, h, a, b, 54, 0x5b9cca4f, x, y);
    NEXT(b, c, d, e, f, g, h, a, 55, 0x682e6ff3, y, x);
    NEXT(a, b, c, d, e, f, g, h, 56, 0x748f82ee, x, y);
    NEXT(h, a, b, c, d, e, f, g, 57, 0x78a5636f, y, x);
    NEXT(g, h, a, b, c, d, e, f, 58, 0x84c87814, x, y);
    NEXT(f, g, h, a, b, c, d, e, 59, 0x8cc70208, y, x);
    NEXT(e, f, g, h, a, b, c, d, 60, 0x90befffa, x, y);
    NEXT(d, e, f, g, h, a, b, c, 61, 0xa4506ceb, y, x);
    NEXT(c, d, e, f, g, h, a, b, 62, 0xbef9a3f7, x, y);
    NEXT(b, c, d, e, f, g, h, a, 63, 0xc67178f2, y, x);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

#undef NEXT
#undef FIRST
#undef ROUND

// The one place compress is expanded. The schedule is a local of this frame, where no caller's
// pointer can reach it, and holds message words (a passphrase, for the note key): it is wiped
// once after the run of blocks rather than after every block.
void compressblocks(uint32_t state[8], const unsigned char* data, uint32_t count) {
    if (hardware()) {
        shanicompress(state, data, count);
        return;
    }
    uint32_t w[16];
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
