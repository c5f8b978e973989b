// AES-256 and CBC against the FIPS-197 and NIST SP 800-38A examples, and the CBC contract:
// chaining, refused lengths, unaligned buffers and in-place work; each on every path the
// processor offers (cryptopaths.h).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "aes.h"
#include "cryptopaths.h"
#include "sha256.h"
#include "../common/hex.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Byte i is (i * 7 + 1) mod 256: 1, 8, 15 and so on, and byte 37 is 260, which wraps to 4. As 7 is
// odd, 256 bytes in a row are all different, so a block that is skipped, swapped or written to its
// neighbour's place shows up.
Bytes pattern(size_t n) {
    Bytes v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (unsigned char)(i * 7 + 1);
    return v;
}

// One key set up for both directions. The set-up calls get a bare pointer and no length, so the
// key must really hold the 32 bytes of an AES-256 key; unhex of 64 digits gives that.
struct Schedules {
    AesSchedule encrypt, decrypt;
    explicit Schedules(const Bytes& key) {
        encrypt.setencrypt(key.data());
        decrypt.setdecrypt(key.data());
    }
};

// FIPS-197 Appendix C.3 (AES-256).
const char* const fipskey = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const char* const fipsplain = "00112233445566778899aabbccddeeff";
// Results are compared with these constants as text, and hex() writes lower case, so the digits
// here must be lower case too.
const char* const fipscipher = "8ea2b7ca516745bfeafc49904b496089";

// NIST SP 800-38A F.2.5 (CBC-AES256.Encrypt) and F.2.6 (CBC-AES256.Decrypt).
const char* const nistkey = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
const char* const nistiv = "000102030405060708090a0b0c0d0e0f";
const char* const nistplain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                              "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char* const nistcipher = "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
                               "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";

class AesBlock : public AesPaths {};
HUSHPAD_ON_EACH_PATH(AesBlock);

TEST_P(AesBlock, MatchesFips197BothWaysAndInPlace) {
    Schedules s(unhex(fipskey));
    const Bytes plain = unhex(fipsplain);
    unsigned char out[16], back[16];
    ASSERT_EQ(s.encrypt.encryptblock(plain.data(), out), 0);
    EXPECT_EQ(hex(out, 16), fipscipher);
    ASSERT_EQ(s.decrypt.decryptblock(out, back), 0);
    EXPECT_EQ(hex(back, 16), fipsplain);

    // Source and destination are now the same 16 bytes, so this fails if a path writes output
    // before it has read the whole block.
    unsigned char block[16];
    std::memcpy(block, plain.data(), 16);
    s.encrypt.encryptblock(block, block);
    EXPECT_EQ(hex(block, 16), fipscipher);
    s.decrypt.decryptblock(block, block);
    EXPECT_EQ(hex(block, 16), fipsplain);
}

TEST_P(AesBlock, ScheduleNeverSetUpIsRefused) {
    const unsigned char in[16] = {1, 2, 3};
    // 0 is a schedule never set up; the others are round counts the cipher has no keys for.
    for (unsigned char info : {0, 16, 128, 176, 208, 240, 255}) {
        // The cast makes the trace show a number; an unsigned char would be printed as a
        // character.
        SCOPED_TRACE(int(info));
        AesSchedule schedule{};
        // A valid key is set up first and only then is the info byte overwritten, so that byte
        // alone can cause the refusal. Otherwise the test could pass merely because the round keys
        // were missing.
        schedule.setencrypt(unhex(fipskey).data());
        schedule.info[0] = info;
        unsigned char out[16];
        // The fill shows whether a refused call wrote anything: all 16 bytes must still be 0xa5
        // after both calls.
        std::memset(out, 0xa5, 16);
        EXPECT_EQ(schedule.encryptblock(in, out), 1);
        EXPECT_EQ(schedule.decryptblock(in, out), 1);
        EXPECT_EQ(Bytes(out, out + 16), Bytes(16, 0xa5));
    }
}

// Catches tables accumulated into rather than assigned, which a second build would spoil.
TEST_P(AesBlock, BuildingTheTablesAgainChangesNothing) {
    Schedules before(unhex(fipskey));
    aesbuildtables();
    aesbuildtables();
    Schedules after(unhex(fipskey));
    // Equal round keys prove only that the key set-up is unaffected; the block ciphered and
    // deciphered below checks the way of the data itself.
    EXPECT_EQ(std::memcmp(before.encrypt.words, after.encrypt.words, sizeof after.encrypt.words),
              0);
    EXPECT_EQ(std::memcmp(before.decrypt.words, after.decrypt.words, sizeof after.decrypt.words),
              0);
    unsigned char out[16];
    after.encrypt.encryptblock(unhex(fipsplain).data(), out);
    EXPECT_EQ(hex(out, 16), fipscipher);
    after.decrypt.decryptblock(out, out);
    EXPECT_EQ(hex(out, 16), fipsplain);
}

class CbcKnownAnswer : public AesPaths {};
HUSHPAD_ON_EACH_PATH(CbcKnownAnswer);

TEST_P(CbcKnownAnswer, MatchesSp80038a) {
    Schedules s(unhex(nistkey));
    const Bytes plain = unhex(nistplain), cipher = unhex(nistcipher);
    Bytes out(64);
    Bytes iv = unhex(nistiv);
    ASSERT_EQ(cbcencrypt(plain.data(), out.data(), 64, iv.data(), s.encrypt), 0);
    EXPECT_EQ(hex(out), nistcipher);
    // Encryption leaves the last cipher block, bytes 48 to 63, in iv, which is what lets a further
    // call continue the chain.
    EXPECT_EQ(hex(iv), hex(cipher.data() + 48, 16));

    // The first call has overwritten iv, so it must be set again before the chain is read from its
    // start.
    iv = unhex(nistiv);
    ASSERT_EQ(cbcdecrypt(cipher.data(), out.data(), 64, iv.data(), s.decrypt), 0);
    EXPECT_EQ(hex(out), nistplain);
    // Decryption leaves the last cipher block too, not the last plain one, because that is what
    // the next block would be XORed with.
    EXPECT_EQ(hex(iv), hex(cipher.data() + 48, 16));
}

// 4096 blocks reach every entry of every table many times over; the digest of the ciphertext
// was computed with OpenSSL 3.0 (openssl enc -aes-256-cbc -nopad, then sha256sum).
TEST_P(CbcKnownAnswer, LongChainMatchesReferenceAndComesBack) {
    Schedules s(unhex(fipskey));
    const Bytes plain = pattern(65536);
    Bytes cipher(plain.size()), back(plain.size());
    Bytes iv = unhex("f0e1d2c3b4a5968778695a4b3c2d1e0f");
    ASSERT_EQ(cbcencrypt(plain.data(), cipher.data(), (int)plain.size(), iv.data(), s.encrypt), 0);
    unsigned char digest[32];
    sha256(cipher.data(), (uint32_t)cipher.size(), digest);
    EXPECT_EQ(hex(digest, 32), "493e0941d5f0db52a9c408c95b9cac0f4a6c1917a18a178d446a373106c8219f");

    iv = unhex("f0e1d2c3b4a5968778695a4b3c2d1e0f");
    ASSERT_EQ(cbcdecrypt(cipher.data(), back.data(), (int)cipher.size(), iv.data(), s.decrypt), 0);
    EXPECT_TRUE(back == plain);
}

class CbcChaining : public AesPaths {};
HUSHPAD_ON_EACH_PATH(CbcChaining);

TEST_P(CbcChaining, OneCallEqualsBlockByBlock) {
    Schedules s(unhex(nistkey));
    // The reference comes from a single call over 10 blocks. The lambda has its own iv, so the
    // chain advancing there does not disturb the iv used below.
    const Bytes plain = pattern(160), cipher = [&] {
        Bytes out(160), iv = unhex(nistiv);
        cbcencrypt(plain.data(), out.data(), 160, iv.data(), s.encrypt);
        return out;
    }();

    Bytes out(160), iv = unhex(nistiv);
    // iv is deliberately not reset inside the loop: each call must pick up the cipher block the
    // one before left there, or the output differs from the second block on.
    for (int at = 0; at < 160; at += 16)
        ASSERT_EQ(cbcencrypt(plain.data() + at, out.data() + at, 16, iv.data(), s.encrypt), 0);
    EXPECT_EQ(hex(out), hex(cipher));

    iv = unhex(nistiv);
    // Uneven runs of whole blocks: 1, 3, then the remaining 6.
    const int runs[] = {16, 48, 96};
    // The offset goes 0, 16, 64 and ends at 160, the whole buffer. Again iv carries over from run
    // to run.
    int at = 0;
    for (int n : runs) {
        ASSERT_EQ(cbcdecrypt(cipher.data() + at, out.data() + at, n, iv.data(), s.decrypt), 0);
        at += n;
    }
    EXPECT_EQ(hex(out), hex(plain));
}

TEST_P(CbcChaining, RefusedAndEmptyLengthsTouchNothing) {
    Schedules s(unhex(nistkey));
    const Bytes in = pattern(48);
    struct Case {
        int len;
        int result;
    };
    // An empty input succeeds with 0, a length that is no multiple of 16 gives 1. The 33 is two
    // whole blocks and one byte: it must be refused before the first block is written, not after
    // the second.
    const Case cases[] = {{0, 0}, {20, 1}, {15, 1}, {1, 1}, {33, 1}};
    for (const Case& c : cases) {
        for (bool decrypt : {false, true}) {
            SCOPED_TRACE(std::to_string(c.len) + (decrypt ? " decrypt" : " encrypt"));
            Bytes out(48, 0xa5), iv = unhex(nistiv);
            int result = decrypt ? cbcdecrypt(in.data(), out.data(), c.len, iv.data(), s.decrypt)
                                 : cbcencrypt(in.data(), out.data(), c.len, iv.data(), s.encrypt);
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(out, Bytes(48, 0xa5));
            EXPECT_EQ(hex(iv), nistiv);
        }
    }
}

class CbcBuffers : public AesPaths {};
HUSHPAD_ON_EACH_PATH(CbcBuffers);

// Both the word-wise and the byte-wise chaining paths must give the standard's bytes.
TEST_P(CbcBuffers, OddAddressesGiveTheSameBytes) {
    Schedules s(unhex(nistkey));
    const Bytes plain = unhex(nistplain), cipher = unhex(nistcipher),
                last(cipher.end() - 16, cipher.end());
    struct Offsets {
        int in, out, iv;
    };
    // First everything aligned, then each buffer alone off by one, then mixtures. An offset of 4
    // is still aligned for a 32-bit word but not for 16 bytes.
    const Offsets cases[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                             {3, 2, 1}, {4, 4, 3}, {2, 3, 4}};
    for (const Offsets& o : cases) {
        SCOPED_TRACE("in+" + std::to_string(o.in) + " out+" + std::to_string(o.out) + " iv+" +
                     std::to_string(o.iv));
        // The arrays start on a 16-byte boundary, so each offset is the true misalignment; the 8
        // spare bytes leave room for the largest offset, 4.
        alignas(16) unsigned char in[64 + 8], out[64 + 8], iv[16 + 8];

        std::memcpy(in + o.in, plain.data(), 64);
        std::memcpy(iv + o.iv, unhex(nistiv).data(), 16);
        ASSERT_EQ(cbcencrypt(in + o.in, out + o.out, 64, iv + o.iv, s.encrypt), 0);
        EXPECT_EQ(hex(out + o.out, 64), nistcipher);
        EXPECT_EQ(hex(iv + o.iv, 16), hex(last));

        std::memcpy(in + o.in, cipher.data(), 64);
        std::memcpy(iv + o.iv, unhex(nistiv).data(), 16);
        ASSERT_EQ(cbcdecrypt(in + o.in, out + o.out, 64, iv + o.iv, s.decrypt), 0);
        EXPECT_EQ(hex(out + o.out, 64), nistplain);
        EXPECT_EQ(hex(iv + o.iv, 16), hex(last));
    }
}

// Odd block counts too: the tables decipher blocks in pairs, then a single one; AES-NI four or
// eight side by side, then one at a time.
TEST_P(CbcBuffers, InPlaceGivesTheSameBytes) {
    Schedules s(unhex(nistkey));
    for (int offset : {0, 1})
        for (int len : {16, 48, 64, 80, 128, 144, 272}) {
            SCOPED_TRACE("offset " + std::to_string(offset) + ", " + std::to_string(len) +
                         " bytes");
            const Bytes plain = pattern(len);
            Bytes cipher(len), iv = unhex(nistiv);
            cbcencrypt(plain.data(), cipher.data(), len, iv.data(), s.encrypt);

            // Room for the longest case, 272 bytes, at offset 1.
            alignas(16) unsigned char buffer[272 + 1];
            unsigned char* data = buffer + offset;
            std::memcpy(data, plain.data(), len);
            iv = unhex(nistiv);
            ASSERT_EQ(cbcencrypt(data, data, len, iv.data(), s.encrypt), 0);
            EXPECT_EQ(hex(data, len), hex(cipher));
            iv = unhex(nistiv);
            // In place, each cipher block is overwritten by its own plain text although the next
            // block still needs it for the XOR, so it has to be kept aside first. Blocks handled
            // side by side make this easy to get wrong.
            ASSERT_EQ(cbcdecrypt(data, data, len, iv.data(), s.decrypt), 0);
            EXPECT_EQ(hex(data, len), hex(plain));
            // The buffer holds plain text by now, so the expected iv is taken from the separate
            // cipher copy.
            EXPECT_EQ(hex(iv), hex(cipher.data() + len - 16, 16));
        }
}

}  // namespace
