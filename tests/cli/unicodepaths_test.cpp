// Paths of any name: the Windows tool takes its command line as UTF-16 and keeps paths as
// UTF-8, so a folder named in a script the ANSI code page lacks works as one it holds. Under
// wine this runs under code pages 950 and 1252, natively once; carriers are read back by the
// container in-process, the code the native tool runs.
#include <string>
#include <vector>

#include "cliharness.h"

namespace {

// Folder names: one in code page 950 only, one in 936 only, Korean, an accented letter (1252
// only), and one outside the Basic Multilingual Plane (in no ANSI code page).
const char* const folders[] = {u8"資料", u8"资料", u8"한국어", u8"café", u8"筆記😀"};

}  // namespace

using UnicodePaths = CliTest;

// Regression: the Windows tool took the ANSI command line and the A calls, so every name outside
// the code page reached the system as '?' and each command failed ("cannot be opened").
TEST_F(UnicodePaths, EveryCommandWorksInAFolderOfAnyName) {
    const std::string text = u8"第一行 café\r\n한국어 😀";
    for (const char* name : folders) {
        SCOPED_TRACE(name);
        const std::string dir = path(name);
        makefolder(dir);
        const std::string program = inside(dir, std::string(name) + ".exe");
        const std::string hushpad = hushpadprogram();
        writebytes(program, hushpad);
        const std::string input = inside(dir, u8"筆記.txt");
        writebytes(input, text);
        const std::string carrier = inside(dir, u8"n夾.exe");

        CliResult written =
            runcli({"write", carrier, "--program", program, "-i", input, "--passphrase-fd", "0"},
                   lines({"pw", "pw"}));
        ASSERT_EQ(written.code, 0) << written.err;
        EXPECT_EQ(unseal(carrier, keybytes("pw")), text);

        const std::string output = inside(dir, u8"輸出.txt");
        CliResult back =
            runcli({"read", carrier, "-o", output, "--passphrase-fd", "0"}, lines({"pw"}));
        EXPECT_EQ(back.code, 0) << back.err;
        EXPECT_EQ(readbytes(output), asoutput(text));

        CliResult changed =
            runcli({"passwd", carrier, "--passphrase-fd", "0"}, lines({"pw", "new", "new"}));
        EXPECT_EQ(changed.code, 0) << changed.err;
        EXPECT_EQ(unseal(carrier, keybytes("new")), text);

        const std::string bare = inside(dir, u8"裸.exe");
        CliResult stripped = runcli({"strip", carrier, bare});
        EXPECT_EQ(stripped.code, 0) << stripped.err;
        EXPECT_TRUE(readbytes(bare) == hushpad);

        const std::string newer = inside(dir, u8"新版.exe");
        writebytes(newer, withversion(hushpad, '9'));
        CliResult upgraded = runcli({"upgrade", carrier, "--program", newer});
        EXPECT_EQ(upgraded.code, 0) << upgraded.err;
        EXPECT_EQ(unseal(carrier, keybytes("new")), text);
        EXPECT_TRUE(readbytes(carrier).compare(0, hushpad.size(), withversion(hushpad, '9')) == 0);

        // A message names the path as it was given, in UTF-8 into a file or a pipe.
        const std::string missing = inside(dir, u8"無.exe");
        CliResult none = runcli({"info", missing});
        EXPECT_EQ(none.code, 1);
        EXPECT_NE(none.err.find(missing + ": no such file"), std::string::npos) << none.err;
        EXPECT_TRUE(leftovers(dir).empty());
    }
}

#ifdef _WIN32
// Windows names no path of pathlimit (260) UTF-16 units or more; the tool says so rather than
// fail at the first call with "cannot be opened".
TEST_F(UnicodePaths, APathLongerThanWindowsNamesIsRefusedByName) {
    std::string longest = path(std::string(250, 'a'));
    CliResult refused = runcli({"info", longest});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("the path is longer than Windows can name (259 UTF-16 units"),
              std::string::npos)
        << refused.err;
}

// Regression: strip onto a folder said "in use by another program, or no permission". A
// folder and the NUL device are refused by name; natively paths_test covers FIFOs and nodes.
TEST_F(UnicodePaths, StripWritesOntoNothingButARegularFile) {
    std::string carrier = path("note.exe");
    sealcarrier(carrier, programbytes, "text", keybytes("pw"));
    std::string directory = path(u8"資料夾");
    makefolder(directory);
    struct Case {
        std::string out;
        const char* shown;
    } cases[] = {{directory, "a directory"}, {"NUL", "a device"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        CliResult result = runcli({"strip", carrier, c.out});
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find(c.out + ": not a regular file (" + c.shown + ")"),
                  std::string::npos)
            << result.err;
    }
    EXPECT_TRUE(leftovers(directory).empty());
    EXPECT_TRUE(leftovers(folder).empty());
}
#endif
