// AES (FIPS-197) with 256-bit keys and CBC mode (NIST SP 800-38A). Table-driven with tables built
// at run time: fast, but NOT constant-time (lookups depend on key and data), like BearSSL's aes_big.
// All operations return 0 for success and 1 for failure.
#pragma once

#include <cstdint>

struct AesSchedule {
    uint32_t words[60];
    unsigned char info[4];  // info[0] = rounds * 16 (160, 192 or 224); the rest 0

    AesSchedule() = default;
    AesSchedule(const AesSchedule&) = default;
    AesSchedule& operator=(const AesSchedule&) = default;
    ~AesSchedule();

    // AES-256 encryption schedule; always 0.
    int setencrypt(const unsigned char key[32]);
    // Equivalent-inverse-cipher decryption schedule for the same key; always 0.
    int setdecrypt(const unsigned char key[32]);
    // 1 and nothing written unless info[0] is 160, 192 or 224. in and out may be the same block.
    int encryptblock(const unsigned char in[16], unsigned char out[16]) const;
    int decryptblock(const unsigned char in[16], unsigned char out[16]) const;
};

// Builds the tables once per process; later calls do nothing. Always 0.
int aesbuildtables();

// CBC over len bytes; len must be a multiple of 16 (else 1, out and iv untouched). iv is updated
// to the last ciphertext block. The schedule must be set up (its block result is not consulted).
// cbcdecrypt may work in place (in == out).
int cbcencrypt(const unsigned char* in, unsigned char* out, int len, unsigned char iv[16],
               const AesSchedule& schedule);
int cbcdecrypt(const unsigned char* in, unsigned char* out, int len, unsigned char iv[16],
               const AesSchedule& schedule);
