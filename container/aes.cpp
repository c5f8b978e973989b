// AES (FIPS-197): the lookup tables computed at start-up, the AES-256 key schedules, the block
// operations for 10, 12 and 14 rounds, and CBC chaining over them; each entry point hands over
// to aesni.cpp when the hardware path is chosen.
#include "aes.h"

#include <cstring>

#include "aesni.h"
#include "bytes.h"
#include "os.h"

// The tables and the word-wise loads assume the block's first byte lands in a word's low bits.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "Hushpad's AES assumes a little-endian processor"
#endif

// The block functions must melt into the CBC loops: called out of line, they would pass the state
// through memory on every block.
#if defined(__GNUC__)
#define ALWAYSINLINE inline __attribute__((always_inline))
#else
#define ALWAYSINLINE inline
#endif

namespace {

// The round constants 2^i in GF(2^8); AES-256 uses the first seven.
const unsigned char rcon[7] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40};
// Filled by aesbuildtables, zero until then (in .bss, not in the file).
// fwd[k][x] serves byte k of a state word, so a full round needs no rotation at run time.
uint32_t fwd[4][256];
uint32_t fwdlast[4][256];
uint32_t inv[4][256];
uint32_t invlast[4][256];
uint32_t invmix[4][256];
bool built = false;

// -1 until first use, then 1 for AES-NI and 0 for the tables: a plain global, set once by the
// program's one thread.
signed char hardwarechoice = -1;

bool hardware() {
    if (hardwarechoice < 0) hardwarechoice = aeshardwareavailable() ? 1 : 0;
    return hardwarechoice != 0;
}

inline uint32_t rotl(uint32_t x, int n) {
    return n == 0 ? x : (x << n) | (x >> (32 - n));
}

inline unsigned char rotl8(unsigned char x, int n) {
    return (unsigned char)((x << n) | (x >> (8 - n)));
}

inline unsigned char xtime(unsigned char x) {
    return (unsigned char)((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

unsigned char gmul(unsigned char a, unsigned char b) {
    unsigned char product = 0;
    for (; b; b >>= 1, a = xtime(a))
        if (b & 1) product ^= a;
    return product;
}

// Unaligned-safe word access in the host's order, which the check above makes little-endian.
inline uint32_t loadle(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void storele(unsigned char* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

inline int roundsof(const AesSchedule& schedule) {
    unsigned char n = schedule.info[0];
    return n == 160 || n == 192 || n == 224 ? n / 16 : 0;
}

inline uint32_t subword(uint32_t x) {
    return fwdlast[0][x & 255] ^ fwdlast[1][(x >> 8) & 255] ^ fwdlast[2][(x >> 16) & 255] ^
           fwdlast[3][x >> 24];
}

// Column c of the output takes row r from column c + r (ShiftRows), forward; from column c - r
// (InvShiftRows), inverse. The XORs are grouped as a tree rather than a chain, to shorten the
// path from one round's loads to the next round's.
#define FWDCOLUMN(table, a, b, c, d, k)                                                            \
    (((table[0][(a)&255] ^ table[1][((b) >> 8) & 255]) ^ (table[3][(d) >> 24] ^ (k))) ^            \
     table[2][((c) >> 16) & 255])

#define FWDROUND(table, t0, t1, t2, t3, s0, s1, s2, s3, rk)                                        \
    do {                                                                                           \
        t0 = FWDCOLUMN(table, s0, s1, s2, s3, (rk)[0]);                                            \
        t1 = FWDCOLUMN(table, s1, s2, s3, s0, (rk)[1]);                                            \
        t2 = FWDCOLUMN(table, s2, s3, s0, s1, (rk)[2]);                                            \
        t3 = FWDCOLUMN(table, s3, s0, s1, s2, (rk)[3]);                                            \
    } while (0)

#define INVROUND(table, t0, t1, t2, t3, s0, s1, s2, s3, rk)                                        \
    do {                                                                                           \
        t0 = FWDCOLUMN(table, s0, s3, s2, s1, (rk)[0]);                                            \
        t1 = FWDCOLUMN(table, s1, s0, s3, s2, (rk)[1]);                                            \
        t2 = FWDCOLUMN(table, s2, s1, s0, s3, (rk)[2]);                                            \
        t3 = FWDCOLUMN(table, s3, s2, s1, s0, (rk)[3]);                                            \
    } while (0)

// The state stays in four locals across all rounds; rounds is 10, 12 or 14, so the full rounds
// (an odd count) run as pairs plus one.
ALWAYSINLINE void encipher(const uint32_t* rk, int rounds, uint32_t& s0, uint32_t& s1, uint32_t& s2,
                           uint32_t& s3) {
    uint32_t t0, t1, t2, t3;
    s0 ^= rk[0];
    s1 ^= rk[1];
    s2 ^= rk[2];
    s3 ^= rk[3];
    for (int pair = (rounds - 1) / 2; pair > 0; --pair) {
        FWDROUND(fwd, t0, t1, t2, t3, s0, s1, s2, s3, rk + 4);
        FWDROUND(fwd, s0, s1, s2, s3, t0, t1, t2, t3, rk + 8);
        rk += 8;
    }
    FWDROUND(fwd, t0, t1, t2, t3, s0, s1, s2, s3, rk + 4);
    FWDROUND(fwdlast, s0, s1, s2, s3, t0, t1, t2, t3, rk + 8);
}

ALWAYSINLINE void decipher(const uint32_t* rk, int rounds, uint32_t& s0, uint32_t& s1, uint32_t& s2,
                           uint32_t& s3) {
    uint32_t t0, t1, t2, t3;
    s0 ^= rk[0];
    s1 ^= rk[1];
    s2 ^= rk[2];
    s3 ^= rk[3];
    for (int pair = (rounds - 1) / 2; pair > 0; --pair) {
        INVROUND(inv, t0, t1, t2, t3, s0, s1, s2, s3, rk + 4);
        INVROUND(inv, s0, s1, s2, s3, t0, t1, t2, t3, rk + 8);
        rk += 8;
    }
    INVROUND(inv, t0, t1, t2, t3, s0, s1, s2, s3, rk + 4);
    INVROUND(invlast, s0, s1, s2, s3, t0, t1, t2, t3, rk + 8);
}

// Two blocks in step, for CBC decryption where blocks do not depend on each other: one block's
// rounds are a single long dependency chain, and a second chain beside it fills the gaps while
// table loads are in flight.
ALWAYSINLINE void decipher2(const uint32_t* rk, int rounds, uint32_t* s, uint32_t* u) {
    uint32_t s0 = s[0] ^ rk[0], s1 = s[1] ^ rk[1], s2 = s[2] ^ rk[2], s3 = s[3] ^ rk[3];
    uint32_t u0 = u[0] ^ rk[0], u1 = u[1] ^ rk[1], u2 = u[2] ^ rk[2], u3 = u[3] ^ rk[3];
    uint32_t t0, t1, t2, t3, v0, v1, v2, v3;
    for (int pair = (rounds - 1) / 2; pair > 0; --pair) {
        INVROUND(inv, t0, t1, t2, t3, s0, s1, s2, s3, rk + 4);
        INVROUND(inv, v0, v1, v2, v3, u0, u1, u2, u3, rk + 4);
        INVROUND(inv, s0, s1, s2, s3, t0, t1, t2, t3, rk + 8);
        INVROUND(inv, u0, u1, u2, u3, v0, v1, v2, v3, rk + 8);
        rk += 8;
    }
    INVROUND(inv, t0, t1, t2, t3, s0, s1, s2, s3, rk + 4);
    INVROUND(inv, v0, v1, v2, v3, u0, u1, u2, u3, rk + 4);
    INVROUND(invlast, s[0], s[1], s[2], s[3], t0, t1, t2, t3, rk + 8);
    INVROUND(invlast, u[0], u[1], u[2], u[3], v0, v1, v2, v3, rk + 8);
}

#undef INVROUND
#undef FWDROUND
#undef FWDCOLUMN

bool aligned(const void* p) {
    return (reinterpret_cast<uintptr_t>(p) & 3) == 0;
}

// Chaining-value access. Words goes through whole 32-bit words and is chosen only when the
// buffer is 4-byte aligned; Bytes moves each byte on its own, for any address.
struct Words {
    static uint32_t load(const unsigned char* p) { return loadle(p); }
    static void store(unsigned char* p, uint32_t v) { storele(p, v); }
};

struct Bytes {
    static uint32_t load(const unsigned char* p) { return dec32le(p); }
    static void store(unsigned char* p, uint32_t v) { enc32le(p, v); }
};

// A schedule that was never set up (rounds 0) turns the block operation into a no-op, as a
// refused encryptblock would, instead of running off the end of its round keys.
template <class Access>
void cbcencryptblocks(const unsigned char* in, unsigned char* out, int blocks, unsigned char iv[16],
                      const AesSchedule& schedule) {
    const int rounds = roundsof(schedule);
    uint32_t c0 = Access::load(iv), c1 = Access::load(iv + 4);
    uint32_t c2 = Access::load(iv + 8), c3 = Access::load(iv + 12);
    for (; blocks > 0; --blocks, in += 16, out += 16) {
        c0 ^= Access::load(in);
        c1 ^= Access::load(in + 4);
        c2 ^= Access::load(in + 8);
        c3 ^= Access::load(in + 12);
        if (rounds) encipher(schedule.words, rounds, c0, c1, c2, c3);
        storele(out, c0);
        storele(out + 4, c1);
        storele(out + 8, c2);
        storele(out + 12, c3);
    }
    Access::store(iv, c0);
    Access::store(iv + 4, c1);
    Access::store(iv + 8, c2);
    Access::store(iv + 12, c3);
}

template <class Access>
void cbcdecryptblocks(const unsigned char* in, unsigned char* out, int blocks, unsigned char iv[16],
                      const AesSchedule& schedule) {
    const int rounds = roundsof(schedule);
    uint32_t c0 = Access::load(iv), c1 = Access::load(iv + 4);
    uint32_t c2 = Access::load(iv + 8), c3 = Access::load(iv + 12);
    // Both ciphertext blocks of a pair, or the one of a single, are read in full before out is
    // written, so in may be out. s and u hold deciphered blocks: wiped before we return.
    uint32_t k[8], s[4], u[4];
    for (; rounds && blocks >= 2; blocks -= 2, in += 32, out += 32) {
        for (int i = 0; i < 8; ++i)
            k[i] = loadle(in + 4 * i);
        for (int i = 0; i < 4; ++i) {
            s[i] = k[i];
            u[i] = k[i + 4];
        }
        decipher2(schedule.words, rounds, s, u);
        Access::store(out, s[0] ^ c0);
        Access::store(out + 4, s[1] ^ c1);
        Access::store(out + 8, s[2] ^ c2);
        Access::store(out + 12, s[3] ^ c3);
        Access::store(out + 16, u[0] ^ k[0]);
        Access::store(out + 20, u[1] ^ k[1]);
        Access::store(out + 24, u[2] ^ k[2]);
        Access::store(out + 28, u[3] ^ k[3]);
        c0 = k[4];
        c1 = k[5];
        c2 = k[6];
        c3 = k[7];
    }
    for (; blocks > 0; --blocks, in += 16, out += 16) {
        for (int i = 0; i < 4; ++i)
            s[i] = k[i] = loadle(in + 4 * i);
        if (rounds) decipher(schedule.words, rounds, s[0], s[1], s[2], s[3]);
        Access::store(out, s[0] ^ c0);
        Access::store(out + 4, s[1] ^ c1);
        Access::store(out + 8, s[2] ^ c2);
        Access::store(out + 12, s[3] ^ c3);
        c0 = k[0];
        c1 = k[1];
        c2 = k[2];
        c3 = k[3];
    }
    Access::store(iv, c0);
    Access::store(iv + 4, c1);
    Access::store(iv + 8, c2);
    Access::store(iv + 12, c3);
    securewipe(s, sizeof s);
    securewipe(u, sizeof u);
}

}  // namespace

int aesbuildtables() {
    if (built) return 0;

    // Inverses in GF(2^8) through powers of the generator 3: inverse(3^i) = 3^(255 - i).
    unsigned char power[255], logarithm[256] = {};
    unsigned char p = 1;
    for (int i = 0; i < 255; ++i) {
        power[i] = p;
        logarithm[p] = (unsigned char)i;
        p ^= xtime(p);
    }
    auto inverse = [&](unsigned char x) -> unsigned char {
        return x == 0 ? 0 : power[(255 - logarithm[x]) % 255];
    };

    for (int x = 0; x < 256; ++x) {
        unsigned char b = inverse((unsigned char)x);
        unsigned char s =
            (unsigned char)(b ^ rotl8(b, 1) ^ rotl8(b, 2) ^ rotl8(b, 3) ^ rotl8(b, 4) ^ 0x63);
        unsigned char y = (unsigned char)(rotl8((unsigned char)x, 1) ^ rotl8((unsigned char)x, 3) ^
                                          rotl8((unsigned char)x, 6) ^ 0x05);
        unsigned char is = inverse(y);

        uint32_t f = uint32_t(gmul(s, 2)) | (uint32_t(s) << 8) | (uint32_t(s) << 16) |
                     (uint32_t(gmul(s, 3)) << 24);
        uint32_t g = uint32_t(gmul(is, 14)) | (uint32_t(gmul(is, 9)) << 8) |
                     (uint32_t(gmul(is, 13)) << 16) | (uint32_t(gmul(is, 11)) << 24);
        for (int k = 0; k < 4; ++k) {
            fwd[k][x] = rotl(f, 8 * k);
            fwdlast[k][x] = uint32_t(s) << (8 * k);
            inv[k][x] = rotl(g, 8 * k);
            invlast[k][x] = uint32_t(is) << (8 * k);
            // g is also the InvMixColumns column of is itself.
            invmix[k][is] = rotl(g, 8 * k);
        }
    }

    built = true;
    return 0;
}

AesSchedule::~AesSchedule() {
    securewipe(this, sizeof *this);
}

int AesSchedule::setencrypt(const unsigned char key[32]) {
    std::memset(info, 0, sizeof info);
    info[0] = 224;
    if (hardware()) {
        aesnisetencrypt(words, key);
        return 0;
    }
    for (int i = 0; i < 8; ++i)
        words[i] = loadle(key + 4 * i);
    for (int i = 8; i < 60; ++i) {
        uint32_t t = words[i - 1];
        if (i % 8 == 0)
            t = subword(rotl(t, 24)) ^ rcon[i / 8 - 1];
        else if (i % 8 == 4)
            t = subword(t);
        words[i] = words[i - 8] ^ t;
    }
    return 0;
}

int AesSchedule::setdecrypt(const unsigned char key[32]) {
    setencrypt(key);
    if (hardware()) {
        aesniinvert(words, 14);
        return 0;
    }
    for (int front = 0, back = 56; front < back; front += 4, back -= 4)
        for (int j = 0; j < 4; ++j) {
            uint32_t t = words[front + j];
            words[front + j] = words[back + j];
            words[back + j] = t;
        }
    for (int i = 4; i < 56; ++i) {
        uint32_t w = words[i];
        words[i] = invmix[0][w & 255] ^ invmix[1][(w >> 8) & 255] ^ invmix[2][(w >> 16) & 255] ^
                   invmix[3][w >> 24];
    }
    return 0;
}

int AesSchedule::encryptblock(const unsigned char in[16], unsigned char out[16]) const {
    const int rounds = roundsof(*this);
    if (!rounds) return 1;
    if (hardware()) {
        // One block of CBC from a zero chaining value is the bare cipher.
        unsigned char chain[16] = {};
        aesniencrypt(words, rounds, in, out, 1, chain);
        return 0;
    }
    uint32_t s[4] = {loadle(in), loadle(in + 4), loadle(in + 8), loadle(in + 12)};
    encipher(words, rounds, s[0], s[1], s[2], s[3]);
    storele(out, s[0]);
    storele(out + 4, s[1]);
    storele(out + 8, s[2]);
    storele(out + 12, s[3]);
    securewipe(s, sizeof s);
    return 0;
}

int AesSchedule::decryptblock(const unsigned char in[16], unsigned char out[16]) const {
    const int rounds = roundsof(*this);
    if (!rounds) return 1;
    if (hardware()) {
        unsigned char chain[16] = {};
        aesnidecrypt(words, rounds, in, out, 1, chain);
        return 0;
    }
    uint32_t s[4] = {loadle(in), loadle(in + 4), loadle(in + 8), loadle(in + 12)};
    decipher(words, rounds, s[0], s[1], s[2], s[3]);
    storele(out, s[0]);
    storele(out + 4, s[1]);
    storele(out + 8, s[2]);
    storele(out + 12, s[3]);
    securewipe(s, sizeof s);
    return 0;
}

int cbcencrypt(const unsigned char* in, unsigned char* out, int len, unsigned char iv[16],
               const AesSchedule& schedule) {
    if (len % 16 != 0) return 1;
    if (len <= 0) return 0;
    if (const int rounds = roundsof(schedule); rounds && hardware())
        aesniencrypt(schedule.words, rounds, in, out, len / 16, iv);
    else if (aligned(in) && aligned(iv))
        cbcencryptblocks<Words>(in, out, len / 16, iv, schedule);
    else
        cbcencryptblocks<Bytes>(in, out, len / 16, iv, schedule);
    return 0;
}

int cbcdecrypt(const unsigned char* in, unsigned char* out, int len, unsigned char iv[16],
               const AesSchedule& schedule) {
    if (len % 16 != 0) return 1;
    if (len <= 0) return 0;
    if (const int rounds = roundsof(schedule); rounds && hardware())
        aesnidecrypt(schedule.words, rounds, in, out, len / 16, iv);
    else if (aligned(out) && aligned(iv))
        cbcdecryptblocks<Words>(in, out, len / 16, iv, schedule);
    else
        cbcdecryptblocks<Bytes>(in, out, len / 16, iv, schedule);
    return 0;
}

CryptoPath aespath() {
    return hardware() ? CryptoPath::hardware : CryptoPath::portable;
}

bool setaespath(CryptoPath path) {
    if (path == CryptoPath::hardware && !aeshardwareavailable()) return false;
    hardwarechoice = path == CryptoPath::hardware ? 1 : 0;
    return true;
}
