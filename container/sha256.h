// Sha256: the FIPS 180-2 SHA-256 hashing context, a plain value with no memory of its own.
// The block buffer is zeroed by finish, and the whole context is wiped when destroyed. Blocks
// are compressed on one of two paths (cpu.h), which give the same digests: the SHA extensions
// where the processor has them, else portable scalar code.
#pragma once

#include <cstdint>

#include "cpu.h"

struct Sha256 {
    uint32_t total;      // low 32 bits of the byte count since init
    uint32_t totalhigh;  // high 32 bits
    uint32_t state[8];
    unsigned char buffer[64];

    Sha256() = default;
    Sha256(const Sha256&) = default;
    Sha256& operator=(const Sha256&) = default;
    ~Sha256();

    void init();
    // Pieces of any size give the digest of the whole; len 0 changes nothing (data may then be
    // null). Whole blocks are compressed straight from data; only a partial block is copied.
    void update(const void* data, uint32_t len);
    // Writes the digest and zeroes buffer; init again before reuse.
    void finish(unsigned char out[32]);
    // Compresses one 64-byte block into state; the count is not touched.
    void transform(const unsigned char block[64]);
};

// The digest of len bytes in one call, on a context that lives only for the call.
void sha256(const void* data, uint32_t len, unsigned char out[32]);

// The path SHA-256 runs on: hardware where sha256hardwareavailable, else portable, until
// setsha256path.
CryptoPath sha256path();
// SHA-256 runs on path from now on (for tests and benchmarks); false, and nothing changed, when
// hardware is asked for and the processor lacks it. Not thread-safe.
bool setsha256path(CryptoPath path);
