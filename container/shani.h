// SHA-256 compression with the processor's SHA extensions (shani.cpp, the only code built for
// them). Callers check sha256hardwareavailable first.
#pragma once

#include <cstdint>

// SHA-256's 64 round constants (sha256.cpp), 16-byte aligned so that four load as one vector.
alignas(16) extern const uint32_t sha256roundconstants[64];

// Compresses count 64-byte blocks (at least 1) from data into state, as sha256.cpp's portable
// code does.
void shanicompress(uint32_t state[8], const unsigned char* data, uint32_t count);
