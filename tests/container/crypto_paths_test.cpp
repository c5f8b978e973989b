// The two crypto paths against each other: the same schedules, ciphertexts, chaining values and
// digests for random keys, IVs, messages and lengths, and CPUID's answer against the system's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "aes.h"
#include "cpu.h"
#include "sha256.h"
#include "../common/hex.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A fixed seed: a failure reproduces, and its trace names the case.
std::mt19937 generator(20261223);

Bytes randombytes(size_t n) {
    Bytes v(n);
    for (auto& b : v)
        b = (unsigned char)generator();
    return v;
}

// Runs work on path, then puts back the path that was in force.
template <class Work>
void onaespath(CryptoPath path, Work work) {
    const CryptoPath before = aespath();
    ASSERT_TRUE(setaespath(path));
    work();
    setaespath(before);
}

template <class Work>
void onsha256path(CryptoPath path, Work work) {
    const CryptoPath before = sha256path();
    ASSERT_TRUE(setsha256path(path));
    work();
    setsha256path(before);
}

struct CbcResult {
    AesSchedule encrypt, decrypt;
    Bytes cipher, encryptiv, back, decryptiv;
};

// Encrypts plain and deciphers noise (random ciphertext) from misaligned copies when offset is odd.
CbcResult cbcon(CryptoPath path, const Bytes& key, const Bytes& iv, const Bytes& plain,
                const Bytes& noise, int offset) {
    CbcResult r;
    onaespath(path, [&] {
        r.encrypt.setencrypt(key.data());
        r.decrypt.setdecrypt(key.data());
        const int len = (int)plain.size();
        Bytes in(len + offset), out(len + offset), chain(16 + offset);
        std::copy(plain.begin(), plain.end(), in.begin() + offset);
        std::memcpy(chain.data() + offset, iv.data(), 16);
        EXPECT_EQ(cbcencrypt(in.data() + offset, out.data() + offset, len, chain.data() + offset,
                             r.encrypt),
                  0);
        r.cipher.assign(out.begin() + offset, out.end());
        r.encryptiv.assign(chain.begin() + offset, chain.end());

        std::copy(noise.begin(), noise.end(), in.begin() + offset);
        std::memcpy(chain.data() + offset, iv.data(), 16);
        EXPECT_EQ(cbcdecrypt(in.data() + offset, out.data() + offset, len, chain.data() + offset,
                             r.decrypt),
                  0);
        r.back.assign(out.begin() + offset, out.end());
        r.decryptiv.assign(chain.begin() + offset, chain.end());
    });
    return r;
}

class CryptoPaths : public ::testing::Test {
protected:
    void SetUp() override {
        aesbuildtables();
        if (!aeshardwareavailable() && !sha256hardwareavailable())
            GTEST_SKIP() << "this processor has neither AES-NI nor the SHA extensions: only the "
                            "portable path runs, so there is nothing to compare";
    }
};

TEST_F(CryptoPaths, CbcGivesTheSameBytesOnBothPaths) {
    if (!aeshardwareavailable()) GTEST_SKIP() << "this processor has no AES-NI";
    // 0, one block, odd block counts around the four and eight blocks AES-NI deciphers side by
    // side, and a large run.
    const int blockcounts[] = {0, 1, 2, 3, 5, 7, 8, 9, 15, 17, 33, 255, 4097, 65537};
    for (int blocks : blockcounts)
        for (int offset : {0, 1}) {
            SCOPED_TRACE(std::to_string(blocks) + " blocks, offset " + std::to_string(offset));
            const Bytes key = randombytes(32), iv = randombytes(16);
            const Bytes plain = randombytes(16 * blocks), noise = randombytes(16 * blocks);
            const CbcResult portable = cbcon(CryptoPath::portable, key, iv, plain, noise, offset);
            const CbcResult hardware = cbcon(CryptoPath::hardware, key, iv, plain, noise, offset);
            EXPECT_EQ(hex((const unsigned char*)hardware.encrypt.words, 240),
                      hex((const unsigned char*)portable.encrypt.words, 240));
            EXPECT_EQ(hex((const unsigned char*)hardware.decrypt.words, 240),
                      hex((const unsigned char*)portable.decrypt.words, 240));
            EXPECT_EQ(hardware.cipher, portable.cipher);
            EXPECT_EQ(hardware.encryptiv, portable.encryptiv);
            EXPECT_EQ(hardware.back, portable.back);
            EXPECT_EQ(hardware.decryptiv, portable.decryptiv);
        }
}

// A note sealed on one machine opens on another: a schedule and ciphertext from either path
// serve the other.
TEST_F(CryptoPaths, EitherPathOpensWhatTheOtherSealed) {
    if (!aeshardwareavailable()) GTEST_SKIP() << "this processor has no AES-NI";
    const Bytes key = randombytes(32), iv = randombytes(16), plain = randombytes(16 * 41);
    for (CryptoPath sealer : {CryptoPath::portable, CryptoPath::hardware}) {
        const CryptoPath opener =
            sealer == CryptoPath::hardware ? CryptoPath::portable : CryptoPath::hardware;
        SCOPED_TRACE(sealer == CryptoPath::hardware ? "sealed on hardware" : "sealed portably");
        AesSchedule encrypt, decrypt;
        Bytes cipher(plain.size()), back(plain.size()), chain = iv;
        onaespath(sealer, [&] {
            encrypt.setencrypt(key.data());
            decrypt.setdecrypt(key.data());
            cbcencrypt(plain.data(), cipher.data(), (int)plain.size(), chain.data(), encrypt);
        });
        chain = iv;
        onaespath(opener, [&] {
            cbcdecrypt(cipher.data(), back.data(), (int)cipher.size(), chain.data(), decrypt);
        });
        EXPECT_EQ(back, plain);
    }
}

TEST_F(CryptoPaths, Sha256GivesTheSameDigestsOnBothPaths) {
    if (!sha256hardwareavailable()) GTEST_SKIP() << "this processor has no SHA extensions";
    std::vector<size_t> lengths;
    // Every length up to three blocks crosses the 55/56 and 64-byte padding borders.
    for (size_t n = 0; n <= 192; ++n)
        lengths.push_back(n);
    for (size_t n : {1000u, 4095u, 65536u, (1u << 20) + 13})
        lengths.push_back(n);
    for (size_t n : lengths) {
        SCOPED_TRACE(n);
        const Bytes message = randombytes(n);
        std::string digests[2];
        for (CryptoPath path : {CryptoPath::portable, CryptoPath::hardware})
            onsha256path(path, [&] {
                unsigned char out[32];
                sha256(message.data(), (uint32_t)n, out);
                digests[path == CryptoPath::hardware] = hex(out, 32);
            });
        EXPECT_EQ(digests[1], digests[0]);
    }
}

// Catches a CPUID bit read wrongly, which would quietly leave every machine on the tables (and
// every hardware test skipped): the kernel's own flags must agree. Linux only, and under wine,
// which shows the host's files on drive Z:.
TEST(CpuFeatures, AgreeWithTheSystemsFlags) {
    std::FILE* f = std::fopen("/proc/cpuinfo", "r");
    if (!f) f = std::fopen("Z:\\proc\\cpuinfo", "r");
    if (!f) GTEST_SKIP() << "no /proc/cpuinfo to compare with (not Linux, nor wine on Linux)";
    std::string flags;
    char line[4096];
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "flags", 5) == 0) {
            flags = std::string(" ") + (std::strchr(line, ':') + 1);
            break;
        }
    std::fclose(f);
    ASSERT_FALSE(flags.empty());
    for (char& c : flags)
        if (c == '\n' || c == '\t') c = ' ';
    auto has = [&](const char* flag) {
        return flags.find(std::string(" ") + flag + " ") != std::string::npos;
    };
    EXPECT_EQ(aeshardwareavailable(), has("aes") && has("sse4_1"));
    EXPECT_EQ(sha256hardwareavailable(), has("sha_ni") && has("sse4_1") && has("ssse3"));
    // Unless told otherwise, each runs on the hardware where it has it.
    EXPECT_EQ(aespath() == CryptoPath::hardware, aeshardwareavailable());
    EXPECT_EQ(sha256path() == CryptoPath::hardware, sha256hardwareavailable());
}

}  // namespace
