// CPUID for the crypto paths: AES-NI, the SHA extensions and the SSE levels their code uses.
#include "cpu.h"

#include "os.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

// A plain global filled once: the program has one thread, and a guarded function-local static
// would need the thread-safe-statics runtime the program is built without.
struct Features {
    bool known;
    bool aes;
    bool sha;
};
Features features;

const Features& cpufeatures() {
    if (features.known) return features;
    features.known = true;
#if defined(__i386__) || defined(__x86_64__)
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return features;
    const bool sse2 = d & (1u << 26), ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
    const bool vector = sse2 && ssse3 && sse41 && systemsavesvectorstate();
    features.aes = vector && (c & (1u << 25));
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) features.sha = vector && (b & (1u << 29));
#endif
    return features;
}

}  // namespace

bool aeshardwareavailable() {
    return cpufeatures().aes;
}

bool sha256hardwareavailable() {
    return cpufeatures().sha;
}
