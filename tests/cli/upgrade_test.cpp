// Moving a note onto another Hushpad program: upgrade keeps the trailer byte for byte, the
// program part becomes the new program byte for byte, and the note opens with its old
// passphrase; whatever upgrade refuses leaves every file as it was. Also the program lines of
// info. The Hushpad program is this build's Hushpad.exe under wine and a stand-in PE image with
// Hushpad's version resource natively; the "new version" is that program with its version texts
// changed and bytes appended, which the tool cannot tell from a new build but which does not
// show that a newer build runs the note (the window tests show that a carrier of this build's
// program opens).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "../common/pechecksum.h"
#include "cliharness.h"
#include "version.h"

namespace {

std::string unhex(const char* hex) {
    std::string out;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        out += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    return out;
}

std::string le32(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

const char handtext[] = "moved by byte\r\nsecond line";

// A note assembled from the stored format alone: "moved by byte\r\nsecond line" (26 bytes)
// under the passphrase "old pass", IV 01..10; digest, key and payload computed with OpenSSL
// (SHA-256 of the text and IV; AES-256-CBC, no padding, under SHA-256 of "old pass" and its zero
// byte, of the text padded with zeros to 32 bytes).
std::string handmadetrailer() {
    std::string data = "HUSHPD*2";
    data += unhex("7a298dc8549317b35db8123f7077e839e3149bfca85663f93246e415bb2ebbd2");
    data += unhex("0102030405060708090a0b0c0d0e0f10");
    data += le32(32) + le32(26) + le32(0) + le32(800) + le32(600);
    data += unhex("74cfa7af017d868042edad117f5821570a45992f50972c59a629c763faab6675");
    return data + unhex("efbeadde") + le32(static_cast<uint32_t>(data.size()));
}

// The value of info's line "name: value".
std::string infoline(const std::string& out, const std::string& name) {
    size_t at = out.find("\n" + name + ": ");
    if (at == std::string::npos) at = out.rfind(name + ": ", 0) == 0 ? 0 : std::string::npos;
    if (at == std::string::npos) return "<none>";
    at = out.find(": ", at) + 2;
    return out.substr(at, out.find('\n', at) - at);
}

// What the version resource of hushpadprogram() says: the build's version, which the resource
// script takes from version.h, as the stand-in does.
std::string expectedversion(const std::string&) {
    return HUSHPAD_VERSION;
}

class Upgrade : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        oldprogram = hushpadprogram();
        newprogram = withversion(oldprogram, '9') + fakeprogram(777).substr(2);
        // Over the appended bytes too, as a build that made it so would set it.
        setpechecksum(newprogram);
        oldexe = path("Hushpad-old.exe");
        newexe = path("Hushpad-new.exe");
        writebytes(oldexe, oldprogram);
        writebytes(newexe, newprogram);
    }
    std::string oldprogram, newprogram, oldexe, newexe;
};

}  // namespace

TEST_F(Upgrade, MovesTheTrailerByteForByteOntoTheNewProgram) {
    struct Made {
        const char* name;
        std::string text;
        std::string passphrase;
    } carriers[] = {
        {"written by this build's tool", "a note\r\nwritten by the tool", "tool pass"},
        {"assembled from the format", handtext, "old pass"},
    };
    struct Onto {
        const char* name;
        bool carrier;  // EXE is a carrier of the new program, whose own note must not come along
    } programs[] = {{"bare program", false}, {"carrier of it", true}};
    for (const Made& m : carriers) {
        for (const Onto& o : programs) {
            SCOPED_TRACE(std::string(m.name) + ", onto a " + o.name);
            std::string carrier = path("note.exe");
            std::filesystem::remove(carrier);
            if (m.passphrase == "old pass") {
                writebytes(carrier, oldprogram + handmadetrailer());
            } else {
                std::string plain = m.text;
                for (size_t at; (at = plain.find("\r\n")) != std::string::npos;)
                    plain.erase(at, 1);
                CliResult made =
                    write(carrier, plain, {m.passphrase, m.passphrase}, {"--program", oldexe});
                ASSERT_EQ(made.code, 0) << made.err;
            }
            const std::string before = readbytes(carrier);
            ASSERT_TRUE(before.compare(0, oldprogram.size(), oldprogram) == 0);
            const std::string trailer = before.substr(oldprogram.size());
            std::string exe = newexe;
            if (o.carrier) {
                exe = path("other.exe");
                sealcarrier(exe, newprogram, "the other note", keybytes("other"));
            }
            const std::string exebefore = readbytes(exe);

            CliResult moved = runcli({"upgrade", carrier, "--program", exe});
            ASSERT_EQ(moved.code, 0) << moved.err;
            EXPECT_EQ(moved.out, "");
            const std::string after = readbytes(carrier);
            EXPECT_EQ(after.size(), newprogram.size() + trailer.size());
            EXPECT_TRUE(after.compare(0, newprogram.size(), newprogram) == 0)
                << "the program part is the new program";
            EXPECT_TRUE(after.compare(newprogram.size(), std::string::npos, trailer) == 0)
                << "the trailer is the old one, byte for byte";
            EXPECT_TRUE(readbytes(exe) == exebefore);
            EXPECT_TRUE(leftovers(folder).empty());

            CliResult back = read(carrier, m.passphrase);
            ASSERT_EQ(back.code, 0) << back.err;
            EXPECT_EQ(back.out, asoutput(m.text));
            CliResult info = runcli({"info", carrier});
            ASSERT_EQ(info.code, 0) << info.err;
            EXPECT_EQ(infoline(info.out, "program"), "Hushpad");
            EXPECT_EQ(infoline(info.out, "file version").substr(0, 1), "9") << info.out;
            EXPECT_EQ(infoline(info.out, "program sha-256"), sha256hex(newprogram));
        }
    }
}

TEST_F(Upgrade, DefaultProgramIsTheHushpadBesideTheTool) {
    std::string tools = path("tools");
#ifdef _WIN32
    std::string tool = inside(tools, "hushpad-cli.exe");
#else
    std::string tool = inside(tools, "hushpad-cli");
#endif
    makefolder(tools);
    copyfile(toolpath(), tool);
    writebytes(inside(tools, "Hushpad.exe"), newprogram);
    std::string carrier = path("note.exe");
    writebytes(carrier, oldprogram + handmadetrailer());
    CliRun run;
    run.tool = tool;
    run.args = {"upgrade", carrier};
    CliResult moved = runcli(run);
    ASSERT_EQ(moved.code, 0) << moved.err;
    EXPECT_TRUE(readbytes(carrier) == newprogram + handmadetrailer());
}

// Every refusal comes before anything is written: no file changes and nothing is left behind.
TEST_F(Upgrade, RefusalsLeaveEveryFileUnchanged) {
    std::string carrier = path("note.exe");
    writebytes(carrier, oldprogram + handmadetrailer());
    std::string bare = path("bare.exe");
    writebytes(bare, oldprogram);
    std::string damaged = path("damaged.exe");
    std::string broken = handmadetrailer();
    broken[0] = 'X';
    writebytes(damaged, oldprogram + broken);
    std::string stranger = path("stranger.exe");
    writebytes(stranger, versionedprogram({{"FileVersion", HUSHPAD_VERSION},
                                           {"InternalName", "Notepad"},
                                           {"OriginalFilename", "Notepad.exe"},
                                           {"ProductName", "Notepad"}}));
    std::string noresource = path("noresource.exe");
    writebytes(noresource, fakeprogram());
    // Hushpad's names but one: the version resource must name it in full.
    std::string almost = path("almost.exe");
    writebytes(almost, versionedprogram({{"InternalName", "Hushpad"},
                                         {"OriginalFilename", "Hushpad.exe"},
                                         {"ProductName", "Hushpad Pro"}}));
    struct Case {
        const char* name;
        std::string carrier;
        std::string exe;
        const char* message;
    } cases[] = {
        {"EXE without a version resource", carrier, noresource, "not a Hushpad program"},
        {"EXE of another product", carrier, stranger, "not a Hushpad program"},
        {"EXE with one name wrong", carrier, almost, "not a Hushpad program"},
        {"EXE missing", carrier, path("missing.exe"), "no program to move the note onto"},
        {"CARRIER holds no note", bare, newexe, "holds no note"},
        {"CARRIER's note damaged", damaged, newexe, "damaged note"},
        {"EXE is CARRIER", carrier, carrier, "is the same file as"},
        {"CARRIER missing", path("missing-note.exe"), newexe, "no such file"},
    };
    std::vector<std::string> files = {carrier, bare, damaged, stranger, noresource, almost, newexe};
    std::vector<std::string> contents;
    for (const std::string& f : files)
        contents.push_back(readbytes(f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliResult result = runcli({"upgrade", c.carrier, "--program", c.exe});
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_TRUE(readbytes(files[i]) == contents[i]) << files[i];
        EXPECT_TRUE(leftovers(folder).empty());
        EXPECT_FALSE(exists(path("missing-note.exe")));
    }
}

// Regression: a Hushpad.exe cut short still held its version resource and was taken, and the
// carrier no longer started. Whatever is missing, the headers, a section's raw data or the last
// byte, the program is refused and the carrier stays as it was.
TEST_F(Upgrade, RefusesAProgramThatIsNotWhole) {
    const uint32_t size = static_cast<uint32_t>(oldprogram.size());
    // The last section's raw data made to reach past the end of the file.
    std::string pastend = oldprogram;
    auto u16 = [&](uint32_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(pastend[at]) |
                                     static_cast<unsigned char>(pastend[at + 1]) << 8);
    };
    const uint32_t pe = u16(0x3C);
    const uint32_t last = pe + 24 + u16(pe + 20) + 40 * (u16(pe + 6) - 1);
    pastend[last + 17] = static_cast<char>(pastend[last + 17] + 2);  // 512 bytes more
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"the last byte missing", oldprogram.substr(0, size - 1)},
        {"a whole file-alignment unit missing", oldprogram.substr(0, size - 512)},
        {"cut 4,896 bytes short (140,000 of the real 144,896)", oldprogram.substr(0, size - 4896)},
        {"cut in half", oldprogram.substr(0, size / 2)},
        {"cut inside the section table", oldprogram.substr(0, 0x180)},
        {"a section past the end", pastend},
    };
    std::string carrier = path("note.exe");
    writebytes(carrier, oldprogram + handmadetrailer());
    const std::string before = readbytes(carrier);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string exe = path("cut.exe");
        writebytes(exe, c.bytes);
        CliResult result = runcli({"upgrade", carrier, "--program", exe});
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find("not a whole program"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(carrier + " is unchanged"), std::string::npos) << result.err;
        EXPECT_TRUE(readbytes(carrier) == before);
        EXPECT_TRUE(leftovers(folder).empty());
    }
}

// The raw data of each section of a PE image: offset and size.
std::vector<std::pair<uint32_t, uint32_t>> sectionsof(const std::string& image) {
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(
            static_cast<unsigned char>(image[at]) | static_cast<unsigned char>(image[at + 1]) << 8 |
            static_cast<unsigned char>(image[at + 2]) << 16 |
            static_cast<uint32_t>(static_cast<unsigned char>(image[at + 3])) << 24);
    };
    uint32_t pe = u32(0x3C);
    uint32_t count = u32(pe + 6) & 0xFFFF;
    uint32_t table = pe + 24 + (u32(pe + 20) & 0xFFFF);
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t i = 0; i < count; ++i)
        out.push_back({u32(table + 40 * i + 20), u32(table + 40 * i + 16)});
    return out;
}

// Regression: a Hushpad.exe with a whole section zeroed had every header right and was taken
// (8 of 9 sections), and its carrier crashed or never started: the PE checksum the build sets
// now tells. Each section zeroed in turn is refused by upgrade and by write --program, and info
// says the checksum does not match; all but a section whose words the checksum folds to nothing.
TEST_F(Upgrade, RefusesAProgramWithASectionZeroed) {
    std::string carrier = path("note.exe");
    writebytes(carrier, oldprogram + handmadetrailer());
    const std::string before = readbytes(carrier);
    CliResult good = runcli({"info", carrier});
    EXPECT_EQ(infoline(good.out, "program checksum"), "matches") << good.out;
    std::string text = path("note.txt");
    writebytes(text, "text");
    std::vector<std::pair<uint32_t, uint32_t>> sections = sectionsof(oldprogram);
    ASSERT_GE(sections.size(), 2u);
    int zeroed = 0;
    for (size_t i = 0; i < sections.size(); ++i) {
        SCOPED_TRACE("section " + std::to_string(i));
        std::string bytes = oldprogram;
        uint32_t at = sections[i].first, size = sections[i].second;
        if (size == 0 || at + size > bytes.size()) continue;
        std::string zeros(size, '\0');
        // A section that is all zeros already cannot be damaged so, and one whose words fold
        // to nothing leaves the checksum as it was.
        if (!checksumtells(bytes.substr(at, size))) {
            std::cout << "section " << i << ": zeroing it leaves the PE checksum as it was\n";
            continue;
        }
        bytes.replace(at, size, zeros);
        ++zeroed;
        std::string exe = path("zeroed.exe");
        writebytes(exe, bytes);

        CliResult upgrade = runcli({"upgrade", carrier, "--program", exe});
        EXPECT_EQ(upgrade.code, 1);
        EXPECT_NE(upgrade.err.find("not a whole program"), std::string::npos) << upgrade.err;
        EXPECT_TRUE(readbytes(carrier) == before);

        std::string made = path("made.exe");
        CliResult write =
            runcli({"write", made, "-i", text, "--program", exe, "--passphrase-fd", "0"},
                   lines({"pw", "pw"}));
        EXPECT_EQ(write.code, 1);
        EXPECT_NE(write.err.find("not a whole program"), std::string::npos) << write.err;
        EXPECT_FALSE(exists(made));

        std::string damaged = path("damaged.exe");
        writebytes(damaged, bytes + handmadetrailer());
        CliResult info = runcli({"info", damaged});
        EXPECT_EQ(infoline(info.out, "program checksum"), "does not match (the program is damaged)")
            << info.out;
        EXPECT_TRUE(leftovers(folder).empty());
    }
    EXPECT_GE(zeroed, 2);
    // Cut short, info says so as well.
    std::string cut = path("cut.exe");
    writebytes(cut, oldprogram.substr(0, oldprogram.size() / 2) + handmadetrailer());
    CliResult info = runcli({"info", cut});
    EXPECT_NE(info.out.find("program part: cut short"), std::string::npos) << info.out;
}

TEST_F(Upgrade, InfoShowsTheProgramVersionAndDigest) {
    std::string carrier = path("note.exe");
    writebytes(carrier, oldprogram + handmadetrailer());
    CliResult info = runcli({"info", carrier});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_EQ(infoline(info.out, "program"), "Hushpad");
    EXPECT_EQ(infoline(info.out, "program length"), std::to_string(oldprogram.size()));
    EXPECT_EQ(infoline(info.out, "program sha-256"), sha256hex(oldprogram));
    // The versions the resource script gives the program, or the stand-in's.
    EXPECT_EQ(infoline(info.out, "file version"), expectedversion("FileVersion"));
    EXPECT_EQ(infoline(info.out, "product version"), expectedversion("ProductVersion"));

    // A bare program is described too, as a whole, though it holds no note.
    CliResult bare = runcli({"info", newexe});
    EXPECT_EQ(bare.code, 1);
    EXPECT_NE(bare.err.find("holds no note"), std::string::npos) << bare.err;
    EXPECT_EQ(infoline(bare.out, "note"), "no");
    EXPECT_EQ(infoline(bare.out, "program"), "Hushpad");
    EXPECT_EQ(infoline(bare.out, "file version").substr(0, 1), "9");
    EXPECT_EQ(infoline(bare.out, "program sha-256"), sha256hex(newprogram));
}

// The moved carrier keeps what the file system says of CARRIER, as write and passwd do: its
// read-only attribute on Windows (Wine lets root write such a file, so only the attribute
// afterwards is checked), its mode natively with write permission for its owner.
TEST_F(Upgrade, KeepsTheCarriersReadOnlyAttributeOrMode) {
    std::string carrier = path("note.exe");
    writebytes(carrier, oldprogram + handmadetrailer());
#ifdef _WIN32
    ASSERT_TRUE(SetFileAttributesA(carrier.c_str(), FILE_ATTRIBUTE_READONLY));
#else
    ASSERT_EQ(::chmod(carrier.c_str(), 0550), 0);
#endif
    CliResult moved = runcli({"upgrade", carrier, "--program", newexe});
    EXPECT_EQ(moved.code, 0) << moved.err;
    EXPECT_TRUE(readbytes(carrier) == newprogram + handmadetrailer());
#ifdef _WIN32
    EXPECT_NE(GetFileAttributesA(carrier.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    SetFileAttributesA(carrier.c_str(), FILE_ATTRIBUTE_NORMAL);
#else
    struct stat status;
    ASSERT_EQ(::stat(carrier.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0750u);
#endif
}
