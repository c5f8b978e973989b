// SealedNote: the stored note header, sealing and unsealing, and notes stored by earlier saves.
#include "sealednote.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "aes.h"
#include "sha256.h"
#include "../common/hex.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes raw(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// For an empty vector this appends zero bytes, so the result is a buffer without a block.
Plaintext plain(const Bytes& b) {
    Plaintext p;
    p.append(b.data(), static_cast<uint32_t>(b.size()));
    return p;
}

Plaintext plain(const std::string& s) {
    return plain(raw(s));
}

// A passphrase as the dialogs hand it over: the typed bytes and a terminating zero.
Plaintext passphrase(const std::string& typed) {
    // Built with a count because the literal "\0" would convert to an empty string and add
    // nothing.
    return plain(raw(typed + std::string(1, '\0')));
}

Bytes contents(const Plaintext& p) {
    // A buffer without a block has a null data(), so the empty case is answered without touching
    // the pointer.
    return p.size() ? Bytes(p.data(), p.data() + p.size()) : Bytes();
}

Bytes headerof(const SealedNote& note) {
    return Bytes(note.header(), note.header() + SealedNote::headersize);
}

// The offsets used with it follow the stored layout: magic at 0, digest at 8, IV at 40, then five
// 32-bit numbers: paddedlength at 56, textlength at 60, flags at 64, width at 68 and height at 72.
// The header ends at 76.
Bytes field(const SealedNote& note, size_t offset, size_t width) {
    return Bytes(note.header() + offset, note.header() + offset + width);
}

Bytes serialized(const SealedNote& note) {
    Bytes out;
    note.serialize(out);
    return out;
}

// Least significant byte first: 1032, or 0x408, is stored as 08 04 00 00. The vector must already
// reach offset + 4.
void put32(Bytes& b, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[offset + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Trailer data: a note header with the given lengths and flags, then payload bytes.
Bytes trailer(uint32_t paddedlength, uint32_t textlength, uint32_t flags, size_t payloadsize) {
    // The payload size is a separate argument so that a test can make it disagree with
    // paddedlength.
    Bytes b(SealedNote::headersize + payloadsize, 0);
    std::memcpy(b.data(), "HUSHPD*2", 8);
    // Fills digest and IV with values that all differ, so a byte that is lost or moved shows. The
    // digest is not computed from the payload, so parse accepting such data means it checks the
    // form only, not the contents.
    for (size_t i = 8; i < 56; ++i)
        b[i] = static_cast<unsigned char>(i * 7);
    put32(b, 56, paddedlength);
    put32(b, 60, textlength);
    put32(b, 64, flags);
    put32(b, 68, 640);
    put32(b, 72, 480);
    for (size_t i = SealedNote::headersize; i < b.size(); ++i)
        b[i] = static_cast<unsigned char>(i * 13);
    return b;
}

// Pins the IV source for its lifetime to bytes of the test's choosing.
class PinnedIv {
public:
    explicit PinnedIv(std::function<unsigned char()> next) : saved(SealedNote::ivsource) {
        // The callable goes in before the hook that calls it.
        source = std::move(next);
        SealedNote::ivsource = draw;
    }
    ~PinnedIv() { SealedNote::ivsource = saved; }

private:
    // The hook is a plain function pointer and cannot carry a lambda's captures, so draw fetches
    // each byte from the static callable. For that reason only one PinnedIv may live at a time.
    static void draw(void* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            static_cast<unsigned char*>(p)[i] = source();
    }
    static std::function<unsigned char()> source;
    void (*saved)(void*, size_t);
};

std::function<unsigned char()> PinnedIv::source;

TEST(SealedNoteStoredForm, FreshNoteSerializesToTheMagicAndZeros) {
    SealedNote note;
    // Just the 76 header bytes: a note without text has no payload to follow them.
    Bytes expected(76, 0);
    std::memcpy(expected.data(), "HUSHPD*2", 8);
    EXPECT_EQ(serialized(note), expected);
    EXPECT_TRUE(note.isempty());
    EXPECT_FALSE(note.haskey());
}

TEST(SealedNoteStoredForm, ParseTakesEveryHeaderByteAndSerializeGivesThemBack) {
    // Flag bits and sizes this version does not know travel along unchanged.
    const Bytes cases[] = {
        trailer(32, 20, 0xFFFFFFFC, 32),
        trailer(0, 0, 0x80000001, 0),
    };
    for (const Bytes& data : cases) {
        SCOPED_TRACE(data.size());
        SealedNote note;
        // The flags here include every bit but the lowest two in one case and the top bit in the
        // other; parse must accept them all.
        ASSERT_TRUE(note.parse(data));
        EXPECT_EQ(headerof(note), Bytes(data.begin(), data.begin() + 76));
        EXPECT_EQ(note.payload(), Bytes(data.begin() + 76, data.end()));
        EXPECT_EQ(note.isempty(), data.size() == 76);
        EXPECT_EQ(note.width(), 640u);
        EXPECT_EQ(note.height(), 480u);
        EXPECT_EQ(serialized(note), data);
    }
}

TEST(SealedNoteStoredForm, ParseRefusesMalformedDataAndChangesNothing) {
    // Changes the last of the eight magic bytes, so a comparison that stops short would let it
    // through.
    Bytes othermagic = trailer(16, 3, 0, 16);
    othermagic[7] = '1';
    // Declares 32 payload bytes and keeps 31, the counterpart of the case with one byte too many.
    Bytes truncated = trailer(32, 20, 0, 32);
    truncated.pop_back();
    Bytes short75 = trailer(0, 0, 0, 0);
    short75.pop_back();
    struct Case {
        const char* name;
        Bytes data;
    };
    const Case cases[] = {
        {"empty", {}},
        {"75 bytes", short75},
        {"other magic", othermagic},
        {"one byte too many", trailer(16, 3, 0, 17)},
        {"one byte short", truncated},
        {"paddedlength with no payload", trailer(16, 3, 0, 0)},
        {"largest paddedlength", trailer(0xFFFFFFFF, 3, 0, 16)},
        // 76 + paddedlength is 16 in 32-bit arithmetic: less than the 92 bytes there are.
        {"paddedlength whose sum with the header wraps", trailer(0xFFFFFFC4, 3, 0, 16)},
    };
    // Its lengths and flags differ from those in every refused case, so a parse that wrote some
    // fields before giving up would show in the serialized bytes.
    const Bytes before = trailer(48, 40, 3, 48);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SealedNote note;
        ASSERT_TRUE(note.parse(before));
        EXPECT_FALSE(note.parse(c.data));
        EXPECT_EQ(serialized(note), before);
    }
}

TEST(SealedNoteStoredForm, FlagSettersChangeOnlyTheirOwnBit) {
    struct Case {
        const char* name;
        std::function<void(SealedNote&)> set;
        uint32_t bit;
        bool on;
    };
    const Case cases[] = {
        {"read-only on", [](SealedNote& n) { n.setreadonly(true); }, 1, true},
        {"read-only off", [](SealedNote& n) { n.setreadonly(false); }, 1, false},
        {"maximized on", [](SealedNote& n) { n.setmaximized(true); }, 2, true},
        {"maximized off", [](SealedNote& n) { n.setmaximized(false); }, 2, false},
    };
    // The last two patterns end in binary 1010 and 0101, so between them each flag starts both set
    // and clear among mixed neighbours. Each setter is thus tried both as a change and as a repeat
    // of what is already there.
    const uint32_t starts[] = {0, 0xFFFFFFFF, 0x5A5A5A5A, 0xA5A5A5A5};
    for (const Case& c : cases) {
        for (uint32_t start : starts) {
            SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(start));
            SealedNote note;
            Bytes data = trailer(16, 5, start, 16);
            ASSERT_TRUE(note.parse(data));
            c.set(note);
            // Setting read-only on 0x5A5A5A5A gives 0x5A5A5A5B; clearing maximized gives
            // 0x5A5A5A58.
            uint32_t expected = c.on ? start | c.bit : start & ~c.bit;
            EXPECT_EQ(note.flags(), expected);
            // Only the flags are patched in the original data, so the comparison also covers every
            // other header byte and the payload.
            put32(data, 64, expected);
            EXPECT_EQ(serialized(note), data);
            EXPECT_EQ(note.readonly(), (expected & 1) != 0);
            EXPECT_EQ(note.maximized(), (expected & 2) != 0);
        }
    }
}

TEST(SealedNoteStoredForm, TwentyByteNoteInARecordedWindowLaysOutItsHeader) {
    SealedNote note;
    note.setkey(passphrase("pw"));
    note.settext(plain(std::string(20, 'n')));
    note.setwindowsize(1032, 746);
    Bytes out = serialized(note);
    // 76 header bytes plus 20 bytes of text rounded up to 32. The slice below needs this length,
    // so a mismatch ends the test.
    ASSERT_EQ(out.size(), 108u);
    // Padded length 0x20, text length 0x14, no flags, then 1032 as 0x408 and 746 as 0x2ea, each
    // with its low byte first.
    EXPECT_EQ(Bytes(out.begin() + 56, out.begin() + 76),
              unhex("20000000 14000000 00000000 08040000 ea020000"));
    EXPECT_EQ(note.width(), 1032u);
    EXPECT_EQ(note.height(), 746u);
}

TEST(SealedNoteSealing, PayloadIsTheTextRoundedUpToWholeBlocks) {
    struct Case {
        uint32_t textlength, paddedlength;
    };
    // A length that is already a multiple of 16 gains no extra block: 16 stays 16, while 17
    // becomes 32. The padding therefore cannot tell where the text ends, and the stored textlength
    // has to.
    const Case cases[] = {{1, 16}, {15, 16}, {16, 16}, {17, 32}, {32, 32}, {33, 48}, {1000, 1008}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textlength);
        Bytes text(c.textlength);
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<unsigned char>(i * 31 + 1);
        SealedNote note;
        note.setkey(passphrase("blocks"));
        note.settext(plain(text));
        EXPECT_EQ(note.textlength(), c.textlength);
        EXPECT_EQ(note.paddedlength(), c.paddedlength);
        EXPECT_EQ(note.payload().size(), c.paddedlength);
        EXPECT_TRUE(note.checkkey());
        Plaintext out;
        ASSERT_TRUE(note.gettext(out));
        EXPECT_EQ(contents(out), text);
    }
}

// Sealing empty text resets the digest and both lengths but draws no new IV, so the old one stays
// in the header.
TEST(SealedNoteSealing, EmptyTextGivesTheEmptyNoteAndKeepsTheIv) {
    SealedNote note;
    note.setkey(passphrase("pw"));
    note.settext(plain(std::string("a longer text than one block")));
    const Bytes iv = field(note, 40, 16);
    note.settext(Plaintext());
    EXPECT_TRUE(note.isempty());
    // Asks for capacity 0, not just size 0: the payload's storage must be given back, which
    // clearing a vector does not do.
    EXPECT_EQ(note.payload().capacity(), 0u);
    EXPECT_EQ(note.paddedlength(), 0u);
    EXPECT_EQ(note.textlength(), 0u);
    EXPECT_EQ(field(note, 8, 32), Bytes(32, 0));
    EXPECT_EQ(field(note, 40, 16), iv);
    EXPECT_EQ(serialized(note).size(), 76u);
}

// The two calls answer differently for an empty note: gettext succeeds and empties its output,
// while checkkey says false. A false checkkey alone therefore does not mean a wrong passphrase;
// isempty has to be looked at too.
TEST(SealedNoteSealing, EmptyPayloadUnsealsToNothingUnderAnyKeyButNeverChecks) {
    struct Case {
        const char* name;
        const char* typed;  // null: no key set
    };
    const Case cases[] = {{"no key", nullptr}, {"empty passphrase", ""}, {"some passphrase", "x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SealedNote note;
        if (c.typed) note.setkey(passphrase(c.typed));
        note.settext(Plaintext());
        // Starts with contents so that success must be seen to empty it.
        Plaintext out = plain(std::string("left over"));
        EXPECT_TRUE(note.gettext(out));
        EXPECT_EQ(out.size(), 0u);
        EXPECT_FALSE(note.checkkey());
    }
}

TEST(SealedNoteSealing, EverySealDrawsAFreshIvAndBothUnseal) {
    const Plaintext text = plain(std::string("the same text, sealed twice"));
    SealedNote note;
    note.setkey(passphrase("pw"));
    note.settext(text);
    const Bytes first = serialized(note);
    note.settext(text);
    const Bytes second = serialized(note);

    auto part = [](const Bytes& b, size_t from, size_t to) {
        return Bytes(b.begin() + from, b.begin() + to);
    };
    // Key and text are the same both times, so the new IV is the only source of difference. The
    // digest changes as well because it covers the IV along with the text.
    EXPECT_NE(part(first, 8, 40), part(second, 8, 40));                         // digest
    EXPECT_NE(part(first, 40, 56), part(second, 40, 56));                       // iv
    EXPECT_NE(part(first, 76, first.size()), part(second, 76, second.size()));  // payload
    // Each stored form must open on its own, with the IV taken from its header and not from the
    // note that sealed it last.
    for (const Bytes* stored : {&first, &second}) {
        SealedNote reopened;
        ASSERT_TRUE(reopened.parse(*stored));
        reopened.setkey(passphrase("pw"));
        Plaintext out;
        ASSERT_TRUE(reopened.gettext(out));
        EXPECT_TRUE(Plaintext::equals(out, text));
    }
}

TEST(SealedNoteSealing, IvBytesAreNeverTwoHundredFiftyFive) {
    // 2000 seals draw 32000 bytes: a source kept from 255 shows every other value, and one that
    // lets 255 through shows it about 125 times.
    std::set<unsigned> seen;
    SealedNote note;
    note.setkey(passphrase("pw"));
    const Plaintext text = plain(std::string("x"));
    for (int i = 0; i < 2000; ++i) {
        note.settext(text);
        for (unsigned char b : field(note, 40, 16))
            seen.insert(b);
    }
    // Together the two checks say that exactly the values 0 to 254 occur: leaving out 255 must not
    // cost any other value.
    EXPECT_EQ(seen.count(255), 0u);
    EXPECT_EQ(seen.size(), 255u);
}

TEST(SealedNoteSealing, SourceBytesOf255AreDrawnAgain) {
    // A source that gives 255 three times out of four, and letters otherwise: each 255 must
    // give way to a later letter, not be folded onto some other value.
    unsigned n = 0;
    // Calls one to three give 255, the fourth gives 'b', the eighth 'c', and so on. One IV of 16
    // letters thus takes 64 bytes from the source.
    PinnedIv pin([&n] { return static_cast<unsigned char>(++n % 4 ? 255 : 'a' + n / 4 % 26); });
    SealedNote note;
    note.setkey(passphrase("pw"));
    note.settext(plain(std::string("hello")));
    // Any value outside a to z would mean that a 255 had been altered instead of replaced, for
    // instance turned into 0 or 254.
    for (unsigned char b : field(note, 40, 16)) {
        EXPECT_GE(b, 'a');
        EXPECT_LE(b, 'z');
    }
    Plaintext out;
    EXPECT_TRUE(note.gettext(out));
    EXPECT_EQ(contents(out), raw("hello"));
}

TEST(SealedNoteSealing, WrongPassphraseOrDamagedNoteFailsAndOutKeepsItsContents) {
    SealedNote note;
    note.setkey(passphrase("right"));
    note.settext(plain(std::string("the secret of the old mill")));
    const Bytes stored = serialized(note);

    struct Case {
        const char* name;
        // Offset 0 can serve as "no change" because a damaged magic is refused by parse and never
        // gets as far as the key.
        size_t offset;  // byte changed in the stored note; 0: none
        const char* typed;
    };
    const Case cases[] = {
        {"wrong passphrase", 0, "wrong"},
        {"passphrase differing in case", 0, "Right"},
        {"damaged digest", 8, "right"},
        {"damaged iv", 40, "right"},
        {"damaged textlength", 60, "right"},
        {"damaged first payload byte", 76, "right"},
        {"damaged last payload byte", stored.size() - 1, "right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data = stored;
        // Flips the lowest bit. For textlength this turns 26 into 27, still within the 32 padded
        // bytes, so the lengths remain plausible and the digest has to catch it.
        if (c.offset) data[c.offset] ^= 1;
        SealedNote reopened;
        // Parsing succeeds even for the damaged notes, as neither the magic nor paddedlength is
        // touched; the failure belongs to unsealing.
        ASSERT_TRUE(reopened.parse(data));
        reopened.setkey(passphrase(c.typed));
        EXPECT_FALSE(reopened.checkkey());
        // Given contents of its own, so that text released before the check value was compared
        // would show.
        Plaintext out = plain(std::string("what out held"));
        EXPECT_FALSE(reopened.gettext(out));
        EXPECT_EQ(contents(out), raw("what out held"));
    }
}

TEST(SealedNoteSealing, ChangedPassphraseUnsealsUnderTheNewOneOnly) {
    SealedNote note;
    note.setkey(passphrase("old"));
    note.settext(plain(std::string("moving house")));
    const Bytes oldiv = field(note, 40, 16);

    Plaintext text;
    // The order matters: setkey does not reseal the payload, so the text must be taken out under
    // the old key before the new one is set, and then sealed again with settext.
    ASSERT_TRUE(note.gettext(text));
    note.setkey(passphrase("new"));
    note.settext(text);
    EXPECT_NE(field(note, 40, 16), oldiv);

    SealedNote reopened;
    ASSERT_TRUE(reopened.parse(serialized(note)));
    // Trying the old passphrase first also shows that a failed check does no harm: the same note
    // then opens with the new one.
    reopened.setkey(passphrase("old"));
    EXPECT_FALSE(reopened.checkkey());
    reopened.setkey(passphrase("new"));
    EXPECT_TRUE(reopened.checkkey());
    Plaintext out;
    ASSERT_TRUE(reopened.gettext(out));
    EXPECT_EQ(contents(out), raw("moving house"));
}

TEST(SealedNoteSealing, ClearKeyForgetsTheKeyAndLeavesTheZeroKey) {
    // Sealed before any key was set: under the all-zero key.
    SealedNote zerokeyed;
    zerokeyed.settext(plain(std::string("no passphrase yet")));
    const Bytes stored = serialized(zerokeyed);

    SealedNote note;
    ASSERT_TRUE(note.parse(stored));
    note.setkey(passphrase("something"));
    EXPECT_TRUE(note.haskey());
    Plaintext out;
    EXPECT_FALSE(note.gettext(out));
    note.clearkey();
    EXPECT_FALSE(note.haskey());
    // Here checkkey and gettext disagree although there is a payload: checkkey stays false while
    // no key is set, even if the text can be unsealed.
    EXPECT_FALSE(note.checkkey());
    ASSERT_TRUE(note.gettext(out));
    EXPECT_EQ(contents(out), raw("no passphrase yet"));
}

// Known answers, computed with OpenSSL's command-line tools (sha256sum for the key and the
// check value, `openssl enc -aes-256-cbc` for the payload), not with this program's code.
TEST(SealedNoteKnownAnswer, SealReproducesTheStoredNoteByteForByte) {
    const Bytes iv = unhex("f0e1d2c3b4a5968778695a4b3c2d1e0f");
    size_t next = 0;
    // Hands out the 16 bytes in order. None of them is 255, so none is drawn again and the header
    // holds this IV unchanged.
    PinnedIv pin([&] { return iv[next++ % 16]; });
    SealedNote note;
    note.setkey(passphrase("correct horse battery staple"));
    // Exactly 32 bytes, two whole blocks, so no padding enters the ciphertext and the expected
    // bytes depend only on key, IV and text.
    note.settext(plain(std::string("Meet me by the old mill at nine.")));
    // Window size and flags are set after sealing: they change the header only and leave the
    // digest and payload valid.
    note.setwindowsize(1032, 746);
    note.setmaximized(true);
    const Bytes expected =
        unhex("4855534850442a32"
              "aa76b49d83fafec251d73d2a2d146540113499cb2ecf288c034e8d6310354368"
              "f0e1d2c3b4a5968778695a4b3c2d1e0f"
              "20000000 20000000 02000000 08040000 ea020000"
              "da4770c2aa2d933e3c2fb44ed6b1b833d4b7f4557789fc3bb76093ed509c8d06");
    EXPECT_EQ(serialized(note), expected);
}

TEST(SealedNoteKnownAnswer, UnsealsANoteStoredUnderTheEmptyPassphrase) {
    // 20 bytes of UTF-8 text, PKCS#7-padded by OpenSSL: unsealing ignores what the padding holds.
    const Bytes text = unhex("e5af86e7a2bce698afe7a9bae79a842c206f6b2e");
    // The numbers read as 32 padded bytes, 20 bytes of text, flag 1 for read-only, and a window of
    // 0x320 by 0x258, or 800 by 600.
    const Bytes stored = unhex("4855534850442a32"
                               "b62fff64136e9663195c09f42f5542e634b8ca7390d3cf1632cccf63c5746125"
                               "0102030405060708090a0b0c0d0e0f10"
                               "20000000 14000000 01000000 20030000 58020000"
                               "f404ad054a449cea1121ff0d3050f7f0cb67e33416e912c40083ad7858a4e7ec");
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
    };
    // The terminating zero is part of what is hashed into the key, so an empty passphrase is one
    // byte long. Neither no bytes nor two zeros give the same key.
    const Case cases[] = {
        {"empty passphrase: one zero byte", std::string(1, '\0'), true},
        {"without its terminating zero", "", false},
        {"two zero bytes", std::string(2, '\0'), false},
        {"one blank typed", std::string(" \0", 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SealedNote note;
        ASSERT_TRUE(note.parse(stored));
        EXPECT_TRUE(note.readonly());
        EXPECT_EQ(note.width(), 800u);
        EXPECT_EQ(note.height(), 600u);
        // Uses plain, not passphrase, because each case spells out its own terminating zero.
        note.setkey(plain(c.bytes));
        EXPECT_EQ(note.checkkey(), c.opens);
        Plaintext out;
        EXPECT_EQ(note.gettext(out), c.opens);
        if (c.opens) {
            EXPECT_EQ(contents(out), text);
        }
    }
}

// Fresh blocks hold zeros, so what a decipherer without the length checks would produce is
// known in advance and its check value can be forged into the header.
struct ZeroBlocks {
    // Taken before the constructor body swaps the hooks. An instance must outlive the buffers made
    // under it, so it is declared ahead of them.
    Plaintext::Allocator saved = Plaintext::allocator;
    ZeroBlocks() {
        Plaintext::allocator = {[](uint32_t n) {
                                    void* p = ::operator new(n);
                                    std::memset(p, 0, n);
                                    return p;
                                },
                                [](void* p, uint32_t) { ::operator delete(p); }};
    }
    ~ZeroBlocks() { Plaintext::allocator = saved; }
};

TEST(SealedNoteRefusesImpossibleLengths, ForgedHeaderIsRefusedLikeAWrongPassphrase) {
    // Regression: lengths no seal produces were deciphered, and the check value then covered
    // bytes the cipher never wrote, which a forger can predict.
    ZeroBlocks zeroed;
    // A count of 3 takes in the literal's terminating zero, giving the same bytes as
    // passphrase("pw").
    const Bytes typed = raw(std::string("pw", 3));
    unsigned char key[32];
    // The key is the SHA-256 of the passphrase bytes including the zero, so the test can decipher
    // without going through SealedNote.
    sha256(typed.data(), static_cast<uint32_t>(typed.size()), key);
    const Bytes iv = unhex("00112233445566778899aabbccddeeff");

    struct Case {
        const char* name;
        uint32_t paddedlength, textlength;
    };
    const Case cases[] = {
        {"textlength beyond paddedlength", 16, 20},
        {"paddedlength not a whole block", 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The payload has exactly paddedlength bytes, so parse accepts both notes and the
        // impossible lengths must be refused at unsealing.
        Bytes data = trailer(c.paddedlength, c.textlength, 0, c.paddedlength);
        std::memcpy(data.data() + 40, iv.data(), 16);

        // What deciphering the whole blocks would give, zero-extended to textlength.
        Bytes clear(c.textlength, 0);
        // Rounds down to whole blocks: 16 stays 16 and 20 becomes 16.
        uint32_t whole = c.paddedlength / 16 * 16;
        Bytes deciphered(whole);
        unsigned char chain[16];
        // The cipher works on a copy of the IV, because the original bytes are hashed into the
        // check value further down.
        std::memcpy(chain, iv.data(), 16);
        aesbuildtables();
        AesSchedule schedule;
        schedule.setdecrypt(key);
        // With a paddedlength of 20 this is skipped and the 20 bytes stay zero, as in a fresh
        // block the cipher never wrote to. With 16, the block is deciphered and the text's last
        // four bytes stay zero.
        if (c.paddedlength % 16 == 0) {
            cbcdecrypt(data.data() + 76, deciphered.data(), static_cast<int>(whole), chain,
                       schedule);
            std::memcpy(clear.data(), deciphered.data(), whole);
        }
        Sha256 h;
        h.init();
        // Builds the check value as sealing does, over textlength bytes of text followed by the
        // IV, and writes it to the digest field at offset 8.
        h.update(clear.data(), static_cast<uint32_t>(clear.size()));
        h.update(iv.data(), 16);
        h.finish(data.data() + 8);

        SealedNote note;
        ASSERT_TRUE(note.parse(data));
        note.setkey(plain(typed));
        // The key is right and the digest matches the predicted bytes, so comparing check values
        // would accept the note. Only a check of the lengths themselves can refuse it.
        EXPECT_FALSE(note.checkkey());
        Plaintext out = plain(std::string("untouched"));
        EXPECT_FALSE(note.gettext(out));
        EXPECT_EQ(contents(out), raw("untouched"));
    }
}

}  // namespace
