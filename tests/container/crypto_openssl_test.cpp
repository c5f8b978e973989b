// Our SHA-256 and AES-256-CBC against OpenSSL's EVP on random keys, IVs, messages and lengths,
// on every path the processor offers (native build only).
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <vector>

#include "aes.h"
#include "cryptopaths.h"
#include "sha256.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A fixed seed: a failure reproduces, and its trace names the round.
std::mt19937 generator(20240611);

// Each byte is the low eight bits of one draw from the shared generator, so an added or removed
// call changes the data of the rounds that follow it. A size of 0 gives an empty vector and draws
// nothing.
Bytes randombytes(size_t n) {
    Bytes v(n);
    for (auto& b : v)
        b = (unsigned char)generator();
    return v;
}

// EVP_Digest does init, update and final in one call. The 32 bytes match SHA-256's digest size. A
// failed call is recorded but does not stop the test, so the comparison still runs, on zeros.
Bytes opensslsha256(const Bytes& message) {
    Bytes out(32);
    unsigned int n = 0;
    EXPECT_EQ(EVP_Digest(message.data(), message.size(), out.data(), &n, EVP_sha256(), nullptr), 1);
    return out;
}

Bytes opensslcbc(bool encrypt, const Bytes& key, const Bytes& iv, const Bytes& in) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // One spare block, because EVP may ask for up to a block more room than the input takes.
    Bytes out(in.size() + 16);
    int n = 0, tail = 0;
    EXPECT_EQ(EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt),
              1);
    // Without padding the output is as long as the input, which must then be whole blocks. With
    // it, encryption would add a block and deciphering random noise would nearly always fail in
    // the final call.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EXPECT_EQ(EVP_CipherUpdate(ctx, out.data(), &n, in.data(), (int)in.size()), 1);
    EXPECT_EQ(EVP_CipherFinal_ex(ctx, out.data() + n, &tail), 1);
    EVP_CIPHER_CTX_free(ctx);
    // For 48 bytes in, the buffer has 64, the update writes 48 and the final call 0, so it shrinks
    // to 48.
    out.resize(n + tail);
    return out;
}

class Sha256AgainstOpenssl : public Sha256Paths {};
HUSHPAD_ON_EACH_PATH(Sha256AgainstOpenssl);

TEST_P(Sha256AgainstOpenssl, AgreesOnRandomMessages) {
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // Lengths run from 0 to 2999, so the empty message can come up as well as partial last
        // blocks.
        const Bytes message = randombytes(generator() % 3000);
        Bytes ours(32);
        sha256(message.data(), (uint32_t)message.size(), ours.data());
        EXPECT_EQ(ours, opensslsha256(message));
    }
}

class CbcAgainstOpenssl : public AesPaths {};
HUSHPAD_ON_EACH_PATH(CbcAgainstOpenssl);

TEST_P(CbcAgainstOpenssl, AgreesOnRandomKeysAndLengths) {
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const Bytes key = randombytes(32), iv = randombytes(16);
        // Whole blocks, 0 to 199 of them (at most 3184 bytes), since CBC here runs unpadded.
        const Bytes plain = randombytes(16 * (generator() % 200));
        AesSchedule encrypt, decrypt;
        encrypt.setencrypt(key.data());
        decrypt.setdecrypt(key.data());

        // The chaining value is passed as a writable pointer, so it is a copy: iv must stay as
        // drawn for OpenSSL and for the two decryptions.
        Bytes cipher(plain.size()), chain = iv;
        ASSERT_EQ(cbcencrypt(plain.data(), cipher.data(), (int)plain.size(), chain.data(), encrypt),
                  0);
        EXPECT_EQ(cipher, opensslcbc(true, key, iv, plain));

        Bytes back(cipher.size());
        // Deciphering must start from the original IV; from any other chaining value the first
        // block would come out wrong.
        chain = iv;
        ASSERT_EQ(cbcdecrypt(cipher.data(), back.data(), (int)cipher.size(), chain.data(), decrypt),
                  0);
        EXPECT_EQ(back, plain);
        // Random ciphertext, not only our own, must decipher as OpenSSL deciphers it.
        const Bytes noise = randombytes(plain.size());
        chain = iv;
        ASSERT_EQ(cbcdecrypt(noise.data(), back.data(), (int)noise.size(), chain.data(), decrypt),
                  0);
        EXPECT_EQ(back, opensslcbc(false, key, iv, noise));
    }
}

}  // namespace
