// AES (FIPS-197) with 256-bit keys and CBC mode (NIST SP 800-38A), on one of two paths (cpu.h):
// AES-NI where the processor has it, constant-time; else table-driven with tables built at run
// time, fast but NOT constant-time (table lookups depend on key and data, so cache timing can
// leak them), like BearSSL's aes_big. Both give the same bytes and the same schedules, so a
// schedule set up on one path serves the other. All operations return 0 for success and 1 for
// failure.
#pragma once

#include <cstdint>

#include "cpu.h"

// A key schedule: a plain value, wiped when destroyed. Words hold block bytes 4c..4c+3 of
// FIPS-197 order little-endian (byte 4c in the low bits).
struct AesSchedule {
    uint32_t words[60];
    unsigned char info[4];  // info[0] = rounds * 16 (160, 192 or 224); the rest 0

    AesSchedule() = default;
    AesSchedule(const AesSchedule&) = default;
    AesSchedule& operator=(const AesSchedule&) = default;
    ~AesSchedule();

    // AES-256 encryption schedule; always 0. aesbuildtables must have run.
    int setencrypt(const unsigned char key[32]);
    // Equivalent-inverse-cipher decryption schedule for the same key; always 0. aesbuildtables
    // must have run.
    int setdecrypt(const unsigned char key[32]);
    // 1 and nothing written unless info[0] is 160, 192 or 224. in and out may be the same block.
    // encryptblock wants an encryption schedule, decryptblock a decryption one.
    int encryptblock(const unsigned char in[16], unsigned char out[16]) const;
    int decryptblock(const unsigned char in[16], unsigned char out[16]) const;
};

// Builds the tables once per process; later calls do nothing. Always 0. Not thread-safe: the
// first call belongs to start-up, before anything else can use the cipher.
int aesbuildtables();

// CBC over len bytes; len must be a multiple of 16 (else 1, out and iv untouched); len 0 gives 0
// and touches nothing. iv is updated to the last ciphertext block. The schedule must be set up:
// one that is not leaves the blocks unenciphered rather than failing. cbcencrypt may work in
// place, and so may cbcdecrypt (in == out); other overlaps are not allowed.
int cbcencrypt(const unsigned char* in, unsigned char* out, int len, unsigned char iv[16],
               const AesSchedule& schedule);
int cbcdecrypt(const unsigned char* in, unsigned char* out, int len, unsigned char iv[16],
               const AesSchedule& schedule);

// The path AES runs on: hardware where aeshardwareavailable, else portable, until setaespath.
CryptoPath aespath();
// AES runs on path from now on (for tests and benchmarks); false, and nothing changed, when
// hardware is asked for and the processor lacks it. Not thread-safe, like aesbuildtables.
bool setaespath(CryptoPath path);
