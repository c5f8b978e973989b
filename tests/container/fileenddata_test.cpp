// The end-of-file trailer: which files carry one, which are refused as damaged, and what writing
// one does to a file, down to the bytes of a real note's end header.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "faults.h"
#include "os.h"
#include "fileenddata.h"
#include "plaintext.h"
#include "sealednote.h"
#include "testfolder.h"

namespace {

namespace fs = std::filesystem;

using TrailerTest = TestFolder;

// Different start values give the program and the trailer data different bytes, so a read from the
// wrong offset does not pass for the right one.
Bytes counting(size_t n, unsigned char start = 1) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(start + i * 7);
    return b;
}

// bytes followed by an end header with the marker and the given length.
Bytes withend(Bytes bytes, uint32_t length) {
    // Marker and length are both stored low byte first: a length of 108 becomes 6C 00 00 00. The
    // header is 8 bytes and its length field does not count them.
    const unsigned char end[8] = {0xEF,
                                  0xBE,
                                  0xAD,
                                  0xDE,
                                  static_cast<unsigned char>(length),
                                  static_cast<unsigned char>(length >> 8),
                                  static_cast<unsigned char>(length >> 16),
                                  static_cast<unsigned char>(length >> 24)};
    // The parameter is a copy, so the caller's vector keeps its contents.
    bytes.insert(bytes.end(), end, end + 8);
    return bytes;
}

// content is used only where exists is true; otherwise no file is made at all.
struct AbsentCase {
    const char* name;
    bool exists;
    Bytes content;
};

using TrailerAbsent = TrailerTest;

TEST_F(TrailerAbsent, FilesWithoutMarkerReadAsBareWithoutError) {
    // A complete end header with its last byte taken off: the marker is there, but the file is one
    // byte too short to hold a header.
    Bytes marker7 = withend({}, 0);
    marker7.pop_back();
    Bytes wrongmarker = withend(counting(40), 20);
    // Index 40 is the first marker byte, right after the 40 content bytes, and it turns from EF to
    // EE. The length of 20 would fit, so the marker alone makes this file bare.
    wrongmarker[40] ^= 1;
    const AbsentCase cases[] = {
        {"missing", false, {}},
        {"empty", true, {}},
        {"seven bytes", true, marker7},
        {"eight bytes, no marker", true, counting(8)},
        {"one bit off the marker", true, wrongmarker},
    };
    for (const AbsentCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string at = path("bare.bin");
        // The cases share one name, so the previous file has to go before exists can decide
        // whether there is one.
        fs::remove(at);
        if (c.exists) put(at, c.content);
        FileEndData trailer(at, true);
        EXPECT_FALSE(trailer.found());
        EXPECT_EQ(trailer.offset(), 0u);
        EXPECT_EQ(trailer.length(), 0u);
        Bytes out{1, 2, 3};
        EXPECT_FALSE(trailer.read(out));
        EXPECT_EQ(fs::exists(at), c.exists) << "looking must not create the file";
    }
}

using TrailerFound = TrailerTest;

// The data's start is the file size less 8 less the length. With 50 program bytes and 30 of data
// the file has 88, and 88 - 8 - 30 = 50. With no program, 38 - 8 - 30 = 0, which is still valid:
// found() tells this offset 0 from that of a bare file.
TEST_F(TrailerFound, LengthUpToTheWholeFileIsAccepted) {
    struct Case {
        const char* name;
        size_t before;
        uint32_t length;
    };
    const Case cases[] = {
        {"the whole file is trailer data", 0, 30},
        {"empty trailer data", 50, 0},
        {"program and trailer", 50, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string at = path("carrier.bin");
        Bytes program = counting(c.before, 3), data = counting(c.length, 101);
        Bytes all = program;
        all.insert(all.end(), data.begin(), data.end());
        put(at, withend(all, c.length));
        FileEndData trailer(at, true);
        ASSERT_TRUE(trailer.found());
        EXPECT_EQ(trailer.offset(), c.before);
        EXPECT_EQ(trailer.length(), c.length);
        // The two stale bytes check that read replaces the vector's contents instead of appending
        // to them.
        Bytes out{9, 9};
        ASSERT_TRUE(trailer.read(out));
        EXPECT_EQ(out, data);
    }
}

// The two layers judge differently: an empty trailer is well formed to FileEndData, which finds
// and reads it, while SealedNote must refuse to parse the zero bytes it yields.
TEST_F(TrailerFound, EmptyTrailerDataIsNoNote) {
    std::string at = path("empty.bin");
    put(at, withend(counting(10), 0));
    FileEndData trailer(at, true);
    Bytes out;
    ASSERT_TRUE(trailer.read(out));
    SealedNote note;
    EXPECT_FALSE(note.parse(out));
}

TEST_F(TrailerFound, ReadOfATrailerCutShortMeanwhileFails) {
    std::string at = path("cut.bin");
    Bytes whole = withend(counting(200), 100);
    put(at, whole);
    FileEndData trailer(at, true);
    ASSERT_TRUE(trailer.found());
    // The file had 208 bytes with its data at offset 100. Cut to 150, it holds 50 of the 100 bytes
    // the accessor noted when it was constructed, so read must fail rather than return half.
    put(at, Bytes(whole.begin(), whole.begin() + 150));
    Bytes out;
    EXPECT_FALSE(trailer.read(out));
}

using TrailerRefused = TrailerTest;

TEST_F(TrailerRefused, DamagedEndHeaderRaisesWithItsText) {
    struct Case {
        const char* name;
        Bytes content;
        int failing;  // file operation made to fail, 0 for none
        const char* text;
    };
    // In the first case the file has 38 bytes, which leaves 30 for data, and 31 is refused. All
    // ones guards against overflow: in 32 bits, 0xFFFFFFFF + 8 wraps to 7, which a check on the
    // sum would accept.
    const Case cases[] = {
        {"length one beyond the file", withend(counting(30), 31), 0, "FileEndData::header"},
        {"length all ones", withend(counting(30), 0xFFFFFFFF), 0, "FileEndData::header"},
        {"length beyond, nothing before", withend({}, 1), 0, "FileEndData::header"},
        // Open, size and seek succeed; the read of the end bytes is the fourth operation.
        {"end bytes unreadable", withend(counting(30), 10), 4, "FileEndData::readheader"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string at = path("damaged.bin");
        put(at, c.content);
        // Armed after the file is written and just before the constructor, whose own file
        // operations are the ones to be counted.
        failfileoperation(c.failing);
        try {
            FileEndData trailer(at, true);
            ADD_FAILURE() << "no FEDError";
        } catch (const FileEndData::FEDError& error) {
            // The text tells which check refused the file, so a case cannot pass by failing for
            // another reason.
            EXPECT_STREQ(error.what(), c.text);
        }
        // Reached whether or not the constructor threw, so a fault that was not used up cannot
        // leak into the next case.
        failfileoperation(0);
    }
}

using TrailerWrite = TrailerTest;

// The second trailer is deliberately shorter. The file goes from 1000 + 100 + 8 = 1108 bytes to
// 1000 + 60 + 8 = 1068, so without truncation 40 old bytes would remain after the new end header.
TEST_F(TrailerWrite, SecondWriteReplacesTheFirstAndLeavesNothingOfIt) {
    std::string at = path("program.exe");
    const Bytes program = counting(1000, 5);
    put(at, program);
    const Bytes first = counting(100, 200), second = counting(60, 17);
    {
        FileEndData trailer(at, false);
        ASSERT_FALSE(trailer.found());
        ASSERT_TRUE(trailer.write(first));
        // The accessor that wrote must describe the new trailer at once, without being constructed
        // again.
        EXPECT_TRUE(trailer.found());
        EXPECT_EQ(trailer.offset(), program.size());
        EXPECT_EQ(trailer.length(), first.size());
    }
    EXPECT_EQ(fs::file_size(at), program.size() + 108);
    {
        FileEndData trailer(at, false);
        ASSERT_TRUE(trailer.found());
        ASSERT_TRUE(trailer.write(second));
    }
    Bytes expected = program;
    expected.insert(expected.end(), second.begin(), second.end());
    // Comparing the whole file covers the untouched program, the new data and the absence of
    // leftovers together.
    EXPECT_EQ(get(at), withend(expected, 60));
    FileEndData reader(at, true);
    Bytes out;
    ASSERT_TRUE(reader.read(out));
    EXPECT_EQ(out, second);
}

TEST_F(TrailerWrite, ReadOnlyAccessorRefusesAndLeavesTheFile) {
    std::string at = path("program.exe");
    const Bytes program = withend(counting(300), 100);
    put(at, program);
    FileEndData trailer(at, true);
    EXPECT_FALSE(trailer.write(counting(20)));
    EXPECT_EQ(get(at), program);
    // A refused write must not disturb what the accessor knows: it still describes the old 100
    // bytes.
    EXPECT_EQ(trailer.length(), 100u);
}

// Regression: a failed seek before the write put the trailer over the program's first bytes.
TEST_F(TrailerWrite, FailedSeekWritesNothing) {
    std::string at = path("program.exe");
    const Bytes program = withend(counting(300), 100);
    put(at, program);
    // Constructed before the fault is armed, so reading the existing header does not use up the
    // count. The old trailer starts at 308 - 8 - 100 = 200.
    FileEndData trailer(at, false);
    failfileoperation(2);  // the writer's open, then its seek to the old trailer's start
    EXPECT_FALSE(trailer.write(counting(20)));
    failfileoperation(0);
    EXPECT_EQ(get(at), program);
}

TEST_F(TrailerWrite, TwentyByteNoteInA1032By746WindowMatchesTheFormat) {
    std::string at = path("program.exe");
    const Bytes program = counting(4096, 77);
    put(at, program);
    SealedNote note;
    Plaintext passphrase;
    passphrase.append("secret", 7);  // the typed characters and their zero byte
    note.setkey(passphrase);
    Plaintext text;
    text.append("twenty bytes of text", 20);
    note.settext(text);
    note.setwindowsize(1032, 746);
    Bytes data;
    ASSERT_TRUE(note.serialize(data));
    {
        FileEndData trailer(at, false);
        ASSERT_TRUE(trailer.write(data));
    }
    Bytes all = get(at);
    // 116 is the 108 bytes of the serialized note plus the 8-byte end header. The note's fields
    // end at byte 76, and the 20-byte text padded to 32 follows: 76 + 32 = 108.
    ASSERT_EQ(all.size(), program.size() + 116);
    EXPECT_EQ(Bytes(all.begin(), all.begin() + 4096), program);
    const unsigned char header[] = {
        'H', 'U', 'S', 'H', 'P', 'D', '*', '2',
    };
    EXPECT_EQ(0, std::memcmp(&all[4096], header, sizeof header));
    // Five 32-bit fields, low byte first: 1032 is 0x0408, stored as 08 04, and 746 is 0x02EA,
    // stored as EA 02. These bytes are the stored format, so a change here means that existing
    // notes no longer read the same.
    const unsigned char fields[] = {
        32,   0,    0, 0,  // paddedlength
        20,   0,    0, 0,  // textlength
        0,    0,    0, 0,  // flags: neither read-only nor maximised
        0x08, 0x04, 0, 0,  // width 1032
        0xEA, 0x02, 0, 0,  // height 746
    };
    // The fields start 56 bytes into the note and take 20, up to byte 76.
    EXPECT_EQ(Bytes(all.begin() + 4096 + 56, all.begin() + 4096 + 76),
              Bytes(fields, fields + sizeof fields));
    // The last four bytes hold the note's length, 0x6C = 108, without the end header itself.
    const unsigned char end[] = {0xEF, 0xBE, 0xAD, 0xDE, 0x6C, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(all.end() - 8, all.end()), Bytes(end, end + 8));

    // The way back uses a new accessor and a new note, so the text can come only from the file and
    // the passphrase.
    FileEndData reader(at, true);
    Bytes back;
    ASSERT_TRUE(reader.read(back));
    SealedNote opened;
    ASSERT_TRUE(opened.parse(back));
    opened.setkey(passphrase);
    Plaintext out;
    ASSERT_TRUE(opened.gettext(out));
    // The string is built from pointer and size, so the comparison also proves that the 20
    // original bytes come back without the padding.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), out.size()),
              "twenty bytes of text");
}

}  // namespace
