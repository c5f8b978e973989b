// The hardware crypto paths in WebAssembly: none. cpu.cpp asks CPUID only on x86, so the
// portable cipher and hash are always chosen and these entry points are never reached; they
// exist because aes.cpp and sha256.cpp name them in their dispatch.
#include <cstdlib>

#include "aesni.h"
#include "shani.h"

void aesnisetencrypt(uint32_t*, const unsigned char*) {
    std::abort();
}

void aesniinvert(uint32_t*, int) {
    std::abort();
}

void aesniencrypt(const uint32_t*, int, const unsigned char*, unsigned char*, int, unsigned char*) {
    std::abort();
}

void aesnidecrypt(const uint32_t*, int, const unsigned char*, unsigned char*, int, unsigned char*) {
    std::abort();
}

void shanicompress(uint32_t*, const unsigned char*, uint32_t) {
    std::abort();
}
