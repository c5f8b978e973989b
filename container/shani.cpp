// SHA-256 compression with the SHA extensions: sha256rnds2 runs two rounds, sha256msg1 and
// sha256msg2 extend the message schedule four words at a time. Only this file and aesni.cpp are
// built for the vector instructions (per function), so the rest of the program runs on any i686.
#include "shani.h"

#include <immintrin.h>

#include "clearvectors.h"

// The 32-bit Windows ABI keeps the stack 4-byte aligned; spilled vector registers need 16.
#if defined(__i386__)
#define SHANI __attribute__((target("sha,sse4.1,ssse3"), force_align_arg_pointer))
#else
#define SHANI __attribute__((target("sha,sse4.1,ssse3")))
#endif
#define SHANIINLINE inline __attribute__((target("sha,sse4.1,ssse3"), always_inline))

namespace {

// Four rounds, group g of sixteen. current holds message words 4g..4g+3. From group 3 to 14 the
// group also finishes the next group's words (next, begun by sha256msg1 three groups earlier);
// from group 1 to 12 it begins the words of group g + 3 in previous.
template <int g>
SHANIINLINE void quad(__m128i& abef, __m128i& cdgh, __m128i& current, __m128i& next,
                      __m128i& previous) {
    __m128i m = _mm_add_epi32(
        current, _mm_load_si128(reinterpret_cast<const __m128i*>(sha256roundconstants + 4 * g)));
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, m);
    if (g >= 3 && g <= 14) {
        next = _mm_add_epi32(next, _mm_alignr_epi8(current, previous, 4));
        next = _mm_sha256msg2_epu32(next, current);
    }
    abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(m, 0x0e));
    if (g >= 1 && g <= 12) previous = _mm_sha256msg1_epu32(previous, current);
}

}  // namespace

SHANI void shanicompress(uint32_t state[8], const unsigned char* data, uint32_t count) {
    // The instructions keep the state as ABEF and CDGH (A in the high word), and want the
    // message words big-endian.
    const __m128i byteswap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    __m128i cdab = _mm_shuffle_epi32(dcba, 0xb1);
    __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1b);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xf0);

    for (; count != 0; --count, data += 64) {
        const __m128i abefbefore = abef, cdghbefore = cdgh;
        __m128i m0 =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), byteswap);
        __m128i m1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16)),
                                      byteswap);
        __m128i m2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 32)),
                                      byteswap);
        __m128i m3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 48)),
                                      byteswap);
        quad<0>(abef, cdgh, m0, m1, m3);
        quad<1>(abef, cdgh, m1, m2, m0);
        quad<2>(abef, cdgh, m2, m3, m1);
        quad<3>(abef, cdgh, m3, m0, m2);
        quad<4>(abef, cdgh, m0, m1, m3);
        quad<5>(abef, cdgh, m1, m2, m0);
        quad<6>(abef, cdgh, m2, m3, m1);
        quad<7>(abef, cdgh, m3, m0, m2);
        quad<8>(abef, cdgh, m0, m1, m3);
        quad<9>(abef, cdgh, m1, m2, m0);
        quad<10>(abef, cdgh, m2, m3, m1);
        quad<11>(abef, cdgh, m3, m0, m2);
        quad<12>(abef, cdgh, m0, m1, m3);
        quad<13>(abef, cdgh, m1, m2, m0);
        quad<14>(abef, cdgh, m2, m3, m1);
        quad<15>(abef, cdgh, m3, m0, m2);
        abef = _mm_add_epi32(abef, abefbefore);
        cdgh = _mm_add_epi32(cdgh, cdghbefore);
    }

    __m128i feba = _mm_shuffle_epi32(abef, 0x1b);
    __m128i dchg = _mm_shuffle_epi32(cdgh, 0xb1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xf0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));

    // The message words (a passphrase, for the note key) go with the vector registers.
    CLEARVECTORS();
}
