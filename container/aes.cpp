// AES (FIPS-197): the lookup tables computed at start-up, the AES-256 key schedules, the block
// operations for 10, 12 and 14 rounds, and CBC chaining over them; each entry point hands over
// to aesni.cpp when the hardware path is chosen.
#include "aes.h"

#include <cstring>

#include "aesni.h"
#include "os.h"

// The tables and the word-wise loads assume the block's first byte lands in a word's low bits.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "Hushpad's AES assumes a little-endian processor"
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

#define FWDROUND(table, t, s, rk)                                                                  \
    do {                                                                                           \
        t[0] = FWDCOLUMN(table, s[0], s[1], s[2], s[3], (rk)[0]);                                  \
        t[1] = FWDCOLUMN(table, s[1], s[2], s[3], s[0], (rk)[1]);                                  \
        t[2] = FWDCOLUMN(table, s[2], s[3], s[0], s[1], (rk)[2]);                                  \
        t[3] = FWDCOLUMN(table, s[3], s[0], s[1], s[2], (rk)[3]);                                  \
    } while (0)

#define INVROUND(table, t, s, rk)                                                                  \
    do {                                                                                           \
        t[0] = FWDCOLUMN(table, s[0], s[3], s[2], s[1], (rk)[0]);                                  \
        t[1] = FWDCOLUMN(table, s[1], s[0], s[3], s[2], (rk)[1]);                                  \
        t[2] = FWDCOLUMN(table, s[2], s[1], s[0], s[3], (rk)[2]);                                  \
        t[3] = FWDCOLUMN(table, s[3], s[2], s[1], s[0], (rk)[3]);                                  \
    } while (0)

// One block in place, rounds 10, 12 or 14. The processors that encrypt most notes take the
// hardware path, so this one is written for size: one out-of-line function per direction, one
// round per pass of the loop, called once per block by the CBC loops and the block operations.
__attribute__((noinline)) void encipher(const uint32_t* rk, int rounds, uint32_t s[4]) {
    uint32_t t[4];
    for (int i = 0; i < 4; ++i)
        t[i] = s[i] ^ rk[i];
    for (int round = 1; round < rounds; ++round) {
        rk += 4;
        uint32_t u[4];
        FWDROUND(fwd, u, t, rk);
        for (int i = 0; i < 4; ++i)
            t[i] = u[i];
    }
    FWDROUND(fwdlast, s, t, rk + 4);
}

__attribute__((noinline)) void decipher(const uint32_t* rk, int rounds, uint32_t s[4]) {
    uint32_t t[4];
    for (int i = 0; i < 4; ++i)
        t[i] = s[i] ^ rk[i];
    for (int round = 1; round < rounds; ++round) {
        rk += 4;
        uint32_t u[4];
        INVROUND(inv, u, t, rk);
        for (int i = 0; i < 4; ++i)
            t[i] = u[i];
    }
    INVROUND(invlast, s, t, rk + 4);
}

// Where nothing faster stands in (the web page's WebAssembly has no AES instructions, and is
// what opens notes there), CBC decryption takes four blocks at once: they do not wait on each
// other, so the loads of one fill the gaps while another's wait, which a one-block round leaves
// idle. Hushpad.exe carries only the one-block loop, for its size.
#ifndef _WIN32
#define HUSHPAD_FOURBLOCKS 1
__attribute__((noinline)) void decipher4(const uint32_t* rk, int rounds, uint32_t s[16]) {
    uint32_t t[16];
    for (int i = 0; i < 16; ++i)
        t[i] = s[i] ^ rk[i & 3];
    for (int round = 1; round < rounds; ++round) {
        rk += 4;
        uint32_t u[16];
        INVROUND(inv, u, t, rk);
        INVROUND(inv, (u + 4), (t + 4), rk);
        INVROUND(inv, (u + 8), (t + 8), rk);
        INVROUND(inv, (u + 12), (t + 12), rk);
        for (int i = 0; i < 16; ++i)
            t[i] = u[i];
    }
    INVROUND(invlast, s, t, rk + 4);
    INVROUND(invlast, (s + 4), (t + 4), rk + 4);
    INVROUND(invlast, (s + 8), (t + 8), rk + 4);
    INVROUND(invlast, (s + 12), (t + 12), rk + 4);
}
#endif

#undef INVROUND
#undef FWDROUND
#undef FWDCOLUMN

inline void loadblock(uint32_t s[4], const unsigned char* p) {
    std::memcpy(s, p, 16);
}

inline void storeblock(unsigned char* p, const uint32_t s[4]) {
    std::memcpy(p, s, 16);
}

// A schedule that was never set up (rounds 0) turns the block operation into a no-op, as a
// refused encryptblock would, instead of running off the end of its round keys.
void cbcencryptblocks(const unsigned char* in, unsigned char* out, int blocks, unsigned char iv[16],
                      const AesSchedule& schedule) {
    const int rounds = roundsof(schedule);
    uint32_t c[4], p[4];
    loadblock(c, iv);
    for (; blocks > 0; --blocks, in += 16, out += 16) {
        loadblock(p, in);
        for (int i = 0; i < 4; ++i)
            c[i] ^= p[i];
        if (rounds) encipher(schedule.words, rounds, c);
        storeblock(out, c);
    }
    storeblock(iv, c);
    securewipe(p, sizeof p);
}

void cbcdecryptblocks(const unsigned char* in, unsigned char* out, int blocks, unsigned char iv[16],
                      const AesSchedule& schedule) {
    const int rounds = roundsof(schedule);
    // Each ciphertext block is read in full before out is written, so in may be out. s holds a
    // deciphered block or four: wiped before we return.
    uint32_t c[4], k[16], s[16];
    loadblock(c, iv);
#ifdef HUSHPAD_FOURBLOCKS
    for (; rounds && blocks >= 4; blocks -= 4, in += 64, out += 64) {
        std::memcpy(k, in, 64);
        std::memcpy(s, k, 64);
        decipher4(schedule.words, rounds, s);
        for (int i = 0; i < 4; ++i) {
            s[i] ^= c[i];
            c[i] = k[12 + i];
        }
        for (int i = 4; i < 16; ++i)
            s[i] ^= k[i - 4];
        std::memcpy(out, s, 64);
    }
#endif
    for (; blocks > 0; --blocks, in += 16, out += 16) {
        loadblock(k, in);
        for (int i = 0; i < 4; ++i)
            s[i] = k[i];
        if (rounds) decipher(schedule.words, rounds, s);
        for (int i = 0; i < 4; ++i) {
            s[i] ^= c[i];
            c[i] = k[i];
        }
        storeblock(out, s);
    }
    storeblock(iv, c);
    securewipe(s, sizeof s);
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
    uint32_t s[4];
    loadblock(s, in);
    encipher(words, rounds, s);
    storeblock(out, s);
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
    uint32_t s[4];
    loadblock(s, in);
    decipher(words, rounds, s);
    storeblock(out, s);
    securewipe(s, sizeof s);
    return 0;
}

int cbcencrypt(const unsigned char* in, unsigned char* out, int len, unsigned char iv[16],
               const AesSchedule& schedule) {
    if (len % 16 != 0) return 1;
    if (len <= 0) return 0;
    if (const int rounds = roundsof(schedule); rounds && hardware())
        aesniencrypt(schedule.words, rounds, in, out, len / 16, iv);
    else
        cbcencryptblocks(in, out, len / 16, iv, schedule);
    return 0;
}

int cbcdecrypt(const unsigned char* in, unsigned char* out, int len, unsigned char iv[16],
               const AesSchedule& schedule) {
    if (len % 16 != 0) return 1;
    if (len <= 0) return 0;
    if (const int rounds = roundsof(schedule); rounds && hardware())
        aesnidecrypt(schedule.words, rounds, in, out, len / 16, iv);
    else
        cbcdecryptblocks(in, out, len / 16, iv, schedule);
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
