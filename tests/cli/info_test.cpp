// What info reports about a carrier, and how every command treats a damaged one.
#include <cstdint>
#include <functional>
#include <string>

#include "cliharness.h"

namespace {

// The note header's fields, by their offset from the start of the trailer data.
constexpr size_t paddedfield = 56;
constexpr size_t textfield = 60;
// The payload starts right after the header, so the trailer data is 76 bytes plus the padded text:
// 76 + 32 = 108 for the 20-byte text below.
constexpr size_t headersize = 76;

// Overwrites four bytes in place, lowest byte first, whatever the host's byte order: 108 becomes
// 6C 00 00 00. The string never grows, so at + 4 must not exceed its size.
void put32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// twenty bytes in a 1032 x 746 window, maximized: the 108 bytes of trailer data Hushpad writes.
const char twenty[] = "twenty bytes of text";

}  // namespace

using Info = CliTest;

// The run supplies no passphrase at all, so everything expected here has to come from the
// unencrypted header and the program bytes. The 20 text bytes are padded to two 16-byte blocks,
// which gives the 32.
TEST_F(Info, ReportsTheTrailerWithoutAPassphrase) {
    std::string carrier = path("note.exe");
    sealcarrier(carrier, programbytes, twenty, keybytes("pw"), false, true, 1032, 746);
    CliResult info = runcli({"info", carrier});
    ASSERT_EQ(info.code, 0) << info.err;
    // The whole output is compared, so a new, reworded or reordered line in info's report has to
    // be changed here too.
    EXPECT_EQ(info.out, "note: yes\n"
                        "trailer offset: " +
                            std::to_string(programbytes.size()) +
                            "\n"
                            "trailer length: 108\n"
                            "padded length: 32\n"
                            "text length: 20\n"
                            "flags: 0x00000002\n"
                            "read-only: no\n"
                            "maximized: yes\n"
                            "width: 1032\n"
                            "height: 746\n"
                            // The program lines follow the note's: a stand-in without a version
                            // resource here.
                            "program: not a Hushpad program\n"
                            "file version: unknown\n"
                            "product version: unknown\n"
                            "program length: " +
                            std::to_string(programbytes.size()) +
                            "\n"
                            "program sha-256: " +
                            sha256hex(programbytes) + "\n");
}

// Exit code 1 does not mean empty output: a file that exists but has no note still gets its
// program lines on standard output, while the reason goes to standard error.
TEST_F(Info, FilesWithoutANoteAreNamedSo) {
    writebytes(path("empty.exe"), "");
    writebytes(path("short.exe"), "\xEF\xBE\xAD");
    struct Case {
        std::string file;
        const char* message;
        bool program;  // a file without a trailer is still described as a program, as a whole
    } cases[] = {
        {path("missing.exe"), "no such file", false},
        {program, "holds no note", true},
        {path("empty.exe"), "holds no note", true},
        {path("short.exe"), "holds no note", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CliResult info = runcli({"info", c.file});
        EXPECT_EQ(info.code, 1);
        if (c.program) {
            // The expected length and hash come from the file itself, so the empty file must
            // report length 0 and the SHA-256 of no bytes.
            std::string bytes = readbytes(c.file);
            EXPECT_EQ(info.out, "note: no\n"
                                "program: not a Hushpad program\n"
                                "file version: unknown\n"
                                "product version: unknown\n"
                                "program length: " +
                                    std::to_string(bytes.size()) +
                                    "\n"
                                    "program sha-256: " +
                                    sha256hex(bytes) + "\n");
        } else {
            EXPECT_EQ(info.out, "");
        }
        EXPECT_NE(info.err.find(c.message), std::string::npos) << info.err;
    }
}

using DamagedCarrier = CliTest;

// Each case damages a fresh copy of one sound carrier, then runs info, read, passwd and write on
// it. Damage to the structure must be named by info and read alike, with code 1. Damage that
// leaves the lengths consistent passes info and shows only when the passphrase is tried, with code
// 2.
TEST_F(DamagedCarrier, EachKindIsNamedAndTheCarrierIsNeverReplaced) {
    std::string good = path("good.exe");
    sealcarrier(good, programbytes, twenty, keybytes("pw"), false, true, 1032, 746);
    const std::string original = readbytes(good);
    // The file is program, header, payload, then an 8-byte end header whose last four bytes hold
    // the trailer length. With a 24576-byte program the payload starts at 24652 and the size is
    // 24692.
    const size_t trailer = programbytes.size();
    const size_t size = original.size();
    const size_t payload = trailer + headersize;

    struct Case {
        const char* name;
        // Edits the copy in place. The captured offsets describe the undamaged file, so a case
        // that erases bytes must find the end header's length through b.size(), not size.
        std::function<void(std::string&)> damage;
        int infocode;  // 0: info sees a sound note
        const char* infomessage;
        int readcode;  // 2: indistinguishable from a wrong passphrase
        const char* readmessage;
    } cases[] = {
        {"bad magic", [&](std::string& b) { b[trailer] ^= 0x20; }, 1,
         "does not start with a Hushpad note", 1, "does not start with a Hushpad note"},
        {"length beyond the file", [&](std::string& b) { put32(b, size - 4, uint32_t(size - 7)); },
         1, "beyond the start of the file", 1, "beyond the start of the file"},
        {"trailer too short for a header", [&](std::string& b) { put32(b, size - 4, 10); }, 1,
         "too short for a note header (10 bytes)", 1, "too short for a note header"},
        {"padded length beyond the payload",
         [&](std::string& b) { put32(b, trailer + paddedfield, 48); }, 1,
         "payload is truncated (32 of 48 bytes)", 1, "payload is truncated"},
        {"padded length short of the payload",
         [&](std::string& b) { put32(b, trailer + paddedfield, 16); }, 1,
         "holds 32 payload bytes, the note header says 16", 1, "the note header says 16"},
        {"truncated payload",
         [&](std::string& b) {
             // Drops the second payload block and corrects the end header's length to 92, so the
             // trailer is still found and only the header's padded length of 32 disagrees.
             b.erase(payload + 16, 16);
             put32(b, b.size() - 4, uint32_t(headersize + 16));
         },
         1, "payload is truncated (16 of 32 bytes)", 1, "payload is truncated"},
        {"text length beyond the padded length",
         [&](std::string& b) { put32(b, trailer + textfield, 33); }, 1,
         "text length (33) exceeds the padded length (32)", 1, "exceeds the padded length"},
        {"padding not in whole blocks",
         [&](std::string& b) {
             // Leaves 20 payload bytes and makes both lengths agree with them. The text length of
             // 20 still fits, so the block-size check is the only one left to fail.
             b.erase(payload + 20, 12);
             put32(b, trailer + paddedfield, 20);
             put32(b, b.size() - 4, uint32_t(headersize + 20));
         },
         1, "padded length (20) is not a whole number of cipher blocks", 1, "cipher blocks"},
        {"end header cut off", [&](std::string& b) { b.resize(size - 5); }, 1, "holds no note", 1,
         "holds no note"},
        {"flipped payload byte", [&](std::string& b) { b[payload + 5] ^= 1; }, 0, nullptr, 2,
         "invalid passphrase"},
        {"flipped check value byte", [&](std::string& b) { b[trailer + 8] ^= 1; }, 0, nullptr, 2,
         "invalid passphrase"},
        {"flipped IV byte", [&](std::string& b) { b[trailer + 40] ^= 0x80; }, 0, nullptr, 2,
         "invalid passphrase"},
        {"shortened text length", [&](std::string& b) { put32(b, trailer + textfield, 19); }, 0,
         nullptr, 2, "invalid passphrase"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged = original;
        c.damage(damaged);
        std::string carrier = path("damaged.exe");
        writebytes(carrier, damaged);

        CliResult info = runcli({"info", carrier});
        EXPECT_EQ(info.code, c.infocode) << info.err;
        // The cases that info accepts have a null message, which must not reach find.
        if (c.infomessage) {
            EXPECT_NE(info.err.find(c.infomessage), std::string::npos) << info.err;
        }

        std::string out = path("out.txt");
        // The local variable hides the fixture's method of the same name, hence this->.
        CliResult read = this->read(carrier, "pw", {"-o", out});
        EXPECT_EQ(read.code, c.readcode);
        EXPECT_NE(read.err.find(c.readmessage), std::string::npos) << read.err;
        // Not even an empty output file may appear when the note does not open.
        EXPECT_FALSE(exists(out));

        // A note that cannot be read back must not be overwritten either.
        EXPECT_EQ(passwd(carrier, {"pw", "new", "new"}).code, c.readcode);
        // Spare answers are supplied so that the command cannot stop merely for lack of input.
        EXPECT_EQ(write(carrier, "replacement", {"pw", "pw", "pw"}).code, c.readcode);
        // Compared with the damaged bytes, not the original: a refused command must not repair
        // anything either. EXPECT_TRUE keeps a failure from printing the whole binary.
        EXPECT_TRUE(readbytes(carrier) == damaged);
    }
    EXPECT_TRUE(leftovers(folder).empty());
}
