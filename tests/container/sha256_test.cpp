// SHA-256 against published digests, and the context's handling of pieces, empty updates and
// its block buffer; each on every path the processor offers (cryptopaths.h).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cryptopaths.h"
#include "sha256.h"
#include "../common/hex.h"

namespace {

std::string digestof(const std::vector<unsigned char>& message) {
    unsigned char out[32];
    sha256(message.data(), (uint32_t)message.size(), out);
    return hex(out, 32);
}

std::vector<unsigned char> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Bytes whose value changes with the position, so a word read in the wrong byte order shows.
std::vector<unsigned char> pattern(size_t n) {
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (unsigned char)(i * 7 + 1);
    return v;
}

struct Known {
    const char* name;
    std::vector<unsigned char> message;
    const char* digest;
};

class Sha256Digest : public Sha256Paths {};
HUSHPAD_ON_EACH_PATH(Sha256Digest);

TEST_P(Sha256Digest, MatchesPublishedAndReferenceDigests) {
    const Known cases[] = {
        // FIPS 180-2 Appendix B.1, B.2 and B.3.
        {"abc", bytes("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"448 bits", bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"million a", std::vector<unsigned char>(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // The 896-bit message of FIPS 180-2 Appendix C.2 (given there for SHA-512) and the empty
        // message; digests checked with GNU coreutils sha256sum.
        {"896 bits",
         bytes("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklm"
               "nopqrlmnopqrsmnopqrstnopqrstu"),
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {"empty", {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        // Lengths around the padding border (55 fits the length in the last block, 56 and 63
        // spill into one more); digests of pattern() computed with GNU coreutils sha256sum.
        {"55", pattern(55), "16fa57a0a3423a715d594516339f36189d6b5f93754a9714fef202616a9fabfe"},
        {"56", pattern(56), "c37b44e5f1b18554b36966f4f8e08bfbf3164c4b6c10374d12d89850892073c5"},
        {"63", pattern(63), "bbba992d2c85af960fb2987a1fd05e0aa82a3db3c740dd8982a9e273b75e36a3"},
        {"64", pattern(64), "66bd4633ed6f71c4ecfa4763bf7ba1c8ec7612de9aa6c0578a7b675207c71e0b"},
        {"119", pattern(119), "a3ed307b730fa77c07531300c6e4a282330011d4d4caf6bb7b63ae05950f4b66"},
        {"120", pattern(120), "8e3b15d9fea7472655aa069620b7f8c2e55ee1499f763200a7515fe826e99d20"},
        {"127", pattern(127), "44480fb9672845177f5368a08b69ea263275f2a5ec42e06a933370fe0d2968a4"},
        {"128", pattern(128), "e462c130fef8c97e34f7dc3ff3ad2f8b3533ab849af21c10531552a2852387a4"},
    };
    for (const Known& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(digestof(c.message), c.digest);
    }
}

std::string digestinpieces(const std::vector<unsigned char>& message,
                           const std::vector<uint32_t>& sizes) {
    Sha256 context;
    context.init();
    size_t at = 0;
    for (size_t i = 0; at < message.size(); ++i) {
        uint32_t n = sizes.empty() ? 1 : sizes[i % sizes.size()];
        if (n > message.size() - at) n = (uint32_t)(message.size() - at);
        context.update(message.data() + at, n);
        at += n;
    }
    unsigned char out[32];
    context.finish(out);
    return hex(out, 32);
}

class Sha256Pieces : public Sha256Paths {};
HUSHPAD_ON_EACH_PATH(Sha256Pieces);

TEST_P(Sha256Pieces, AnySplitGivesTheDigestOfTheWhole) {
    const std::vector<unsigned char> message = pattern(1000);
    const std::string whole = digestof(message);
    struct Split {
        const char* name;
        std::vector<uint32_t> sizes;
    };
    const Split splits[] = {
        {"single bytes", {}},
        {"one short of a block, then a block", {63, 64}},
        {"straddling borders", {1, 62, 3, 64, 65, 7, 129}},
        {"one past a block", {65}},
        {"with empty pieces", {0, 10, 0, 0, 54, 0, 100}},
    };
    for (const Split& s : splits) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(digestinpieces(message, s.sizes), whole);
    }
}

TEST_P(Sha256Pieces, EmptyUpdateChangesNothing) {
    const std::vector<unsigned char> message = pattern(100);
    Sha256 context{};  // zeroed, so the unused buffer bytes compare equal too
    // An empty Plaintext hands over a null pointer with its zero length.
    for (uint32_t before : {0u, 1u, 63u, 64u, 100u}) {
        SCOPED_TRACE(before);
        context.init();
        context.update(message.data(), before);
        const Sha256 snapshot = context;
        context.update(nullptr, 0);
        context.update(message.data(), 0);
        EXPECT_EQ(std::memcmp(&context, &snapshot, sizeof context), 0);
    }
}

class Sha256Finish : public Sha256Paths {};
HUSHPAD_ON_EACH_PATH(Sha256Finish);

TEST_P(Sha256Finish, LeavesTheBlockBufferZero) {
    const std::vector<unsigned char> message = pattern(200);
    // Lengths whose padding ends the last block at different places in the buffer.
    for (uint32_t n : {0u, 5u, 55u, 56u, 64u, 200u}) {
        SCOPED_TRACE(n);
        Sha256 context;
        context.init();
        context.update(message.data(), n);
        unsigned char out[32];
        context.finish(out);
        const unsigned char zero[64] = {};
        EXPECT_EQ(std::memcmp(context.buffer, zero, 64), 0);
    }
}

}  // namespace
