// AES-256 key expansion and CBC with AES-NI. Only this file and shani.cpp are built for the
// vector instructions (per function, through the target attribute), so the rest of the program
// runs on any i686; aes.cpp calls in only where CPUID found the instructions.
#include "aesni.h"

#include <immintrin.h>

#include "clearvectors.h"

// The 32-bit Windows ABI keeps the stack 4-byte aligned, and spilled vector registers need 16:
// the entry points realign their own frames.
#if defined(__i386__)
#define AESNI __attribute__((target("aes,sse4.1"), force_align_arg_pointer))
#else
#define AESNI __attribute__((target("aes,sse4.1")))
#endif
#define AESNIINLINE inline __attribute__((target("aes,sse4.1"), always_inline))

namespace {

AESNIINLINE __m128i load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

AESNIINLINE void store(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// Words 0..3 of a round key from the previous two: t is aeskeygenassist's result, its word
// chosen by the caller (3 for RotWord + SubWord + Rcon, 2 for SubWord alone).
AESNIINLINE __m128i nextkey(__m128i previous, __m128i t) {
    previous = _mm_xor_si128(previous, _mm_slli_si128(previous, 4));
    previous = _mm_xor_si128(previous, _mm_slli_si128(previous, 8));
    return _mm_xor_si128(previous, t);
}

// The round count as a constant, so the rounds unroll (-O2 unrolls only where told) and, where
// there are registers enough, the round keys stay in them across blocks.
template <int rounds>
AESNIINLINE void encryptchain(const uint32_t* words, const unsigned char* in, unsigned char* out,
                              int blocks, unsigned char iv[16]) {
    __m128i c = load(iv);
    for (; blocks > 0; --blocks, in += 16, out += 16) {
        c = _mm_xor_si128(c, _mm_xor_si128(load(in), load(words)));
#pragma GCC unroll 14
        for (int r = 1; r < rounds; ++r)
            c = _mm_aesenc_si128(c, load(words + 4 * r));
        c = _mm_aesenclast_si128(c, load(words + 4 * rounds));
        store(out, c);
    }
    store(iv, c);
}

// Blocks are independent when deciphering, so several go through the rounds side by side and the
// instruction's latency is hidden: eight where there are sixteen vector registers, four on i686.
#if defined(__x86_64__)
constexpr int lanes = 8;
#else
constexpr int lanes = 4;
#endif

template <int rounds, int n>
AESNIINLINE void decipherlanes(const uint32_t* words, const unsigned char* in, __m128i* x) {
    const __m128i first = load(words);
#pragma GCC unroll 8
    for (int i = 0; i < n; ++i)
        x[i] = _mm_xor_si128(load(in + 16 * i), first);
#pragma GCC unroll 14
    for (int r = 1; r < rounds; ++r) {
        const __m128i k = load(words + 4 * r);
#pragma GCC unroll 8
        for (int i = 0; i < n; ++i)
            x[i] = _mm_aesdec_si128(x[i], k);
    }
    const __m128i last = load(words + 4 * rounds);
#pragma GCC unroll 8
    for (int i = 0; i < n; ++i)
        x[i] = _mm_aesdeclast_si128(x[i], last);
}

// Every ciphertext block a step needs is read before the block over it is written, from the last
// block down, so in may be out.
template <int rounds>
AESNIINLINE void decryptchain(const uint32_t* words, const unsigned char* in, unsigned char* out,
                              int blocks, unsigned char iv[16]) {
    __m128i chain = load(iv);
    __m128i x[lanes];
    for (; blocks >= lanes; blocks -= lanes, in += 16 * lanes, out += 16 * lanes) {
        decipherlanes<rounds, lanes>(words, in, x);
        const __m128i next = load(in + 16 * (lanes - 1));
#pragma GCC unroll 8
        for (int i = lanes - 1; i > 0; --i)
            store(out + 16 * i, _mm_xor_si128(x[i], load(in + 16 * (i - 1))));
        store(out, _mm_xor_si128(x[0], chain));
        chain = next;
    }
    for (; blocks > 0; --blocks, in += 16, out += 16) {
        decipherlanes<rounds, 1>(words, in, x);
        const __m128i next = load(in);
        store(out, _mm_xor_si128(x[0], chain));
        chain = next;
    }
    store(iv, chain);
}

}  // namespace

AESNI void aesnisetencrypt(uint32_t words[60], const unsigned char key[32]) {
    __m128i a = load(key), b = load(key + 16);
    store(words, a);
    store(words + 4, b);
    // aeskeygenassist takes its round constant as an immediate, so the steps are written out.
#define AESNISTEP(i, rcon)                                                                         \
    a = nextkey(a, _mm_shuffle_epi32(_mm_aeskeygenassist_si128(b, rcon), 0xff));                   \
    store(words + 8 * (i), a);                                                                     \
    if ((i) < 7) {                                                                                 \
        b = nextkey(b, _mm_shuffle_epi32(_mm_aeskeygenassist_si128(a, 0), 0xaa));                  \
        store(words + 8 * (i) + 4, b);                                                             \
    }
    AESNISTEP(1, 0x01)
    AESNISTEP(2, 0x02)
    AESNISTEP(3, 0x04)
    AESNISTEP(4, 0x08)
    AESNISTEP(5, 0x10)
    AESNISTEP(6, 0x20)
    AESNISTEP(7, 0x40)
#undef AESNISTEP
    CLEARVECTORS();
}

AESNI void aesniinvert(uint32_t words[60], int rounds) {
    for (int front = 0, back = 4 * rounds; front < back; front += 4, back -= 4) {
        const __m128i f = load(words + front), b = load(words + back);
        store(words + front, b);
        store(words + back, f);
    }
    for (int r = 1; r < rounds; ++r)
        store(words + 4 * r, _mm_aesimc_si128(load(words + 4 * r)));
    CLEARVECTORS();
}

AESNI void aesniencrypt(const uint32_t* words, int rounds, const unsigned char* in,
                        unsigned char* out, int blocks, unsigned char iv[16]) {
    if (rounds == 14)
        encryptchain<14>(words, in, out, blocks, iv);
    else if (rounds == 12)
        encryptchain<12>(words, in, out, blocks, iv);
    else
        encryptchain<10>(words, in, out, blocks, iv);
    CLEARVECTORS();
}

AESNI void aesnidecrypt(const uint32_t* words, int rounds, const unsigned char* in,
                        unsigned char* out, int blocks, unsigned char iv[16]) {
    if (rounds == 14)
        decryptchain<14>(words, in, out, blocks, iv);
    else if (rounds == 12)
        decryptchain<12>(words, in, out, blocks, iv);
    else
        decryptchain<10>(words, in, out, blocks, iv);
    CLEARVECTORS();
}
