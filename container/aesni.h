// AES with the processor's AES-NI instructions (aesni.cpp, the only code built for them): the
// same key schedules, in the same layout, as aes.cpp's tables give, so a schedule made by one
// path works with the other. Callers check aeshardwareavailable first. rounds is 10, 12 or 14;
// words holds rounds + 1 round keys; blocks counts whole 16-byte blocks, at least 1.
#pragma once

#include <cstdint>

void aesnisetencrypt(uint32_t words[60], const unsigned char key[32]);
// The equivalent-inverse-cipher schedule from an encryption schedule of rounds rounds.
void aesniinvert(uint32_t words[60], int rounds);
void aesniencrypt(const uint32_t* words, int rounds, const unsigned char* in, unsigned char* out,
                  int blocks, unsigned char iv[16]);
void aesnidecrypt(const uint32_t* words, int rounds, const unsigned char* in, unsigned char* out,
                  int blocks, unsigned char iv[16]);
