// Sealing with write, unsealing with read, re-keying with passwd and stripping, through the real
// tool and real files.
#include <cstdio>
#include <string>
#include <vector>

#ifndef _WIN32
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "cliharness.h"
#include "version.h"

namespace {

// The length of the program part of a carrier plus exactly one trailer for a text of n bytes.
size_t onetrailer(size_t program, size_t n) {
    // Integer division rounds n up to a multiple of 16: 5 and 16 bytes both take 16, 17 bytes take
    // 32. A 5-byte text thus makes the carrier program + 76 + 16 + 8, or 100 bytes longer than its
    // program. n counts the text as stored, with CR LF breaks and no byte-order mark, not as it
    // was given to the tool.
    return program + 76 + (n + 15) / 16 * 16 + 8;
}

// Gives the value after "key: " in the output of info, up to the end of that line, or an empty
// string if the key is absent. The search is not tied to the start of a line, so the first place
// where the key and colon occur wins, even at the end of a longer label.
std::string infoline(const std::string& info, const std::string& key) {
    size_t at = info.find(key + ": ");
    if (at == std::string::npos) return "";
    at += key.size() + 2;
    // Without a closing line break find gives npos, and the huge count that results makes substr
    // run to the end of the text.
    return info.substr(at, info.find('\n', at) - at);
}

}  // namespace

using TextRoundTrip = CliTest;

// Each case goes through write, is unsealed by the harness to check the stored form, and is then
// read back by the tool. Checking both ends keeps an error in write from being hidden by a
// matching error in read.
TEST_F(TextRoundTrip, StoredAsTheEditorKeepsItAndReadBack) {
    std::string large;
    // The size is counted in bytes, and the numbered lines make a shifted or repeated block show.
    // The lines end in CR LF already, so the stored text equals the input.
    for (int i = 0; large.size() < 300000; ++i)
        large += u8"第 " + std::to_string(i) + u8" 行 line\r\n";
    // As many characters as the editor holds, its line break counted once.
    std::string full = std::string(0x3FFFFF, 'a') + "\n";
    // Each CR LF, lone CR or lone LF becomes one CR LF. In the mixed case "a\n\r\nb\r" the LF, the
    // CR LF pair and the last CR are three breaks, so the pair must not be split into two.
    struct Case {
        const char* name;
        std::string input;
        std::string stored;  // what the note holds: UTF-8, CR LF, no mark
    } cases[] = {
        {"one line", "hello", "hello"},
        {"Chinese lines", u8"第一行\n第二行\n第三行\n", u8"第一行\r\n第二行\r\n第三行\r\n"},
        {"Windows line breaks", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"lone CR", "a\rb", "a\r\nb"},
        {"mixed breaks", "a\n\r\nb\r", "a\r\n\r\nb\r\n"},
        {"byte-order mark", "\xEF\xBB\xBFtext", "text"},
        {"a whole cipher block", "0123456789abcdef", "0123456789abcdef"},
        {"large", large, large},
        {"the editor's limit", full, std::string(0x3FFFFF, 'a') + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A carrier of its own for each case means that write makes a new one, which is why the
        // passphrase is given twice and a program is named.
        std::string carrier = path(std::string(c.name) + ".exe");
        CliResult written = write(carrier, c.input, {"pass", "pass"}, {"--program", program});
        ASSERT_EQ(written.code, 0) << written.err;
        EXPECT_EQ(unseal(carrier, keybytes("pass")), c.stored);
        // The exact length shows that one trailer follows the program and nothing else. For
        // "hello" it is the program plus 100 bytes.
        EXPECT_EQ(readbytes(carrier).size(), onetrailer(programbytes.size(), c.stored.size()));
        CliResult back = read(carrier, "pass");
        ASSERT_EQ(back.code, 0) << back.err;
        // EXPECT_TRUE on the comparison keeps a failure from printing texts of up to 4 MB.
        EXPECT_TRUE(back.out == asoutput(c.stored));
    }
    EXPECT_TRUE(leftovers(folder).empty());
}

TEST_F(TextRoundTrip, TextTheEditorWouldNotGiveBackIsRefused) {
    // The byte named in a message is where the bad sequence starts: the three bytes of the first
    // character in "cut sequence" are 0 to 2, so the cut one is at 3. The last two cases are one
    // over the limit of 0x400000: 0x3FFFFF letters, a break counted once and "b" make 0x400001,
    // and so do the letters and a character that takes two UTF-16 units.
    struct Case {
        const char* name;
        std::string input;
        const char* message;
    } cases[] = {
        {"empty", "", "refusing to save an empty note"},
        {"only a byte-order mark", "\xEF\xBB\xBF", "refusing to save an empty note"},
        {"stray byte", "ab\xFF", "not valid UTF-8 (at byte 2)"},
        {"overlong slash", "\xC0\xAF", "not valid UTF-8 (at byte 0)"},
        {"surrogate", "x\xED\xA0\x80", "not valid UTF-8 (at byte 1)"},
        {"cut sequence",
         u8"中"
         "\xE6\x96",
         "not valid UTF-8 (at byte 3)"},
        // Windows' editor would cut the note at its limit, and the next save would keep it cut.
        {"beyond the editor's limit", std::string(0x3FFFFF, 'a') + "\r\nb", "longer than"},
        {"beyond it in surrogate pairs", std::string(0x3FFFFF, 'a') + u8"😀", "longer than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases can share one path because none of them may create it. A carrier made by
        // mistake would be met as an existing one by the next case.
        std::string carrier = path("refused.exe");
        CliResult result = write(carrier, c.input, {"pass", "pass"}, {"--program", program});
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(exists(carrier));
    }
    EXPECT_TRUE(leftovers(folder).empty());
}

using EmptyNote = CliTest;

// Regression: read asked for a passphrase and called every one invalid, as an empty note has no
// check value. No passphrase source is given here: one asked for fails for want of a terminal.
TEST_F(EmptyNote, ReadGivesAnEmptyTextWithoutAskingForAPassphrase) {
    std::string carrier = path("note.exe");
    sealcarrier(carrier, programbytes, "", keybytes("pw"));
    std::string out = path("out.txt");
    // The output starts with other text, so an empty result proves that read replaced it and did
    // not merely skip writing.
    writebytes(out, "older text");
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, std::vector<std::string>{"-o", out}}) {
        SCOPED_TRACE(extra.empty() ? "standard output" : "-o FILE");
        std::vector<std::string> args = {"read", carrier};
        args.insert(args.end(), extra.begin(), extra.end());
        // The empty error output checked below also rules out a prompt or a warning, not just a
        // failed exit.
        CliResult result = runcli(args);
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
    }
    // The output must still be there and be empty; removing it is not a substitute for writing an
    // empty text.
    EXPECT_TRUE(exists(out));
    EXPECT_EQ(readbytes(out), "");
}

using ExistingCarrier = CliTest;

TEST_F(ExistingCarrier, KeepsItsPassphraseFlagsAndWindowSize) {
    std::string carrier = path("note.exe");
    // The two flags after the key are read-only and maximized, followed by width and height. Write
    // is given none of them, so what info shows later must have come from the old note.
    sealcarrier(carrier, programbytes, "old text", keybytes("old"), true, true, 1032, 746);

    // One answer is enough for an existing carrier, as its passphrase is checked against the note
    // and not chosen anew.
    CliResult written = write(carrier, u8"新的內容\n", {"old"});
    ASSERT_EQ(written.code, 0) << written.err;

    EXPECT_EQ(unseal(carrier, keybytes("old")), u8"新的內容\r\n");
    std::string bytes = readbytes(carrier);
    EXPECT_TRUE(bytes.compare(0, programbytes.size(), programbytes) == 0);
    // Four characters of three bytes and CR LF make 14 bytes, padded to 16. A new trailer appended
    // after the old one would make the file longer than this.
    EXPECT_EQ(bytes.size(), onetrailer(programbytes.size(), std::string(u8"新的內容\r\n").size()));
    CliResult info = runcli({"info", carrier});
    EXPECT_EQ(infoline(info.out, "read-only"), "yes");
    EXPECT_EQ(infoline(info.out, "maximized"), "yes");
    EXPECT_EQ(infoline(info.out, "width"), "1032");
    EXPECT_EQ(infoline(info.out, "height"), "746");
    EXPECT_TRUE(leftovers(folder).empty());
}

TEST_F(ExistingCarrier, WrongPassphraseLeavesItUntouched) {
    std::string carrier = path("note.exe");
    sealcarrier(carrier, programbytes, "old text", keybytes("old"));
    std::string before = readbytes(carrier);

    CliResult written = write(carrier, "new text", {"wrong"});
    EXPECT_EQ(written.code, 2);
    EXPECT_NE(written.err.find("invalid passphrase"), std::string::npos) << written.err;
    // The two new passphrases agree, so the wrong old one is the sole reason left for the refusal,
    // and exit code 2 tells it from other failures.
    CliResult changed = passwd(carrier, {"wrong", "new", "new"});
    EXPECT_EQ(changed.code, 2);

    EXPECT_TRUE(readbytes(carrier) == before);
    EXPECT_TRUE(leftovers(folder).empty());
}

TEST_F(ExistingCarrier, ReadonlyMarksTheNote) {
    std::string carrier = path("note.exe");
    // The note starts maximized but not read-only. The value 3 below therefore shows that
    // --readonly adds its flag and leaves the other one set.
    sealcarrier(carrier, programbytes, "text", keybytes("pw"), false, true);
    ASSERT_EQ(write(carrier, "text", {"pw"}, {"--readonly"}).code, 0);
    CliResult info = runcli({"info", carrier});
    EXPECT_EQ(infoline(info.out, "flags"), "0x00000003");
}

TEST_F(ExistingCarrier, ProgramOptionIsRefused) {
    std::string carrier = path("note.exe");
    sealcarrier(carrier, programbytes, "text", keybytes("pw"));
    std::string before = readbytes(carrier);
    // The passphrase is right, so the refusal comes from naming a program for a carrier that
    // already has one. It counts as a usage error, 64.
    CliResult result = write(carrier, "other", {"pw"}, {"--program", program});
    EXPECT_EQ(result.code, 64);
    EXPECT_TRUE(readbytes(carrier) == before);
}

#ifndef _WIN32

// Regression: the copy took the carrier's read-only mode before the note was written into it.
// Wine lets root write read-only files and renames onto them, so this runs natively only, as
// nobody when the tests run as root.
TEST_F(ExistingCarrier, ReadOnlyFileModeDoesNotStopASave) {
    struct passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr;
    if (geteuid() == 0 && !nobody) GTEST_SKIP() << "no user nobody to run the tool as";
    // The input lies in a folder beside the carrier's, opened to other users below so that nobody
    // can read it.
    std::string text = inside(folder + "-text", "text.txt");
    makefolder(folder + "-text");
    writebytes(text, "new text");
    ::chmod(text.c_str(), 0644);
    ::chmod((folder + "-text").c_str(), 0755);
    // Saving creates a file in the carrier's folder and renames it, which needs write permission
    // on the folder. Without this change of owner the tool would fail for a reason the test is not
    // about.
    if (nobody) ASSERT_EQ(::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    // The last two fields are what must hold afterwards: write keeps the passphrase and changes
    // the text, passwd does the reverse.
    struct Case {
        const char* name;
        mode_t mode;
        std::vector<std::string> args;
        std::vector<std::string> answers;
        const char* passphrase;
        const char* text;
    } cases[] = {
        {"write, 0444", 0444, {"write", "-i", text}, {"old"}, "old", "new text"},
        {"write, 0555", 0555, {"write", "-i", text}, {"old"}, "old", "new text"},
        {"passwd, 0555", 0555, {"passwd"}, {"old", "new", "new"}, "new", "old text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string carrier = path("note.exe");
        sealcarrier(carrier, programbytes, "old text", keybytes("old"));
        // Sealed by root, the carrier would belong to root, and nobody could not be the owner who
        // saves it. This has to be repeated for each case, as the carrier is made again.
        if (nobody) ASSERT_EQ(::chown(carrier.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        ::chmod(carrier.c_str(), c.mode);
        CliRun probe;
        probe.args = {"info", carrier};
        probe.unprivileged = true;
        // The modes under test let others read the carrier, so a failing info points to a parent
        // folder closed to nobody. That says nothing about saving, hence a skip and not a failure.
        if (runcli(probe).code != 0) GTEST_SKIP() << "the build folder cannot be reached as nobody";
        CliRun run;
        run.args = c.args;
        // The carrier goes right after the command: "write -i TEXT" becomes "write CARRIER -i TEXT
        // --passphrase-fd 0".
        run.args.insert(run.args.begin() + 1, carrier);
        run.args.insert(run.args.end(), {"--passphrase-fd", "0"});
        run.input = lines(c.answers);
        run.unprivileged = true;
        CliResult result = runcli(run);
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(unseal(carrier, keybytes(c.passphrase)), c.text);
        // The saved file has the old mode plus write permission for the owner: 0444 becomes 0644
        // and 0555 becomes 0755.
        struct stat status;
        ASSERT_EQ(::stat(carrier.c_str(), &status), 0);
        // As on Windows, a saved carrier can be saved again by its owner.
        EXPECT_EQ(status.st_mode & 07777, c.mode | S_IWUSR);
        EXPECT_TRUE(leftovers(folder).empty());
        // The next case starts from a new file, without the owner and mode this one left.
        std::remove(carrier.c_str());
    }
}

#endif

using NewCarrier = CliTest;

// The program given is itself a carrier with a note. Its program part alone may be taken over, so
// the new carrier must have one trailer and open under the new passphrase but not the old.
TEST_F(NewCarrier, IsMadeFromTheBareProgramOfACarrier) {
    std::string source = path("source.exe");
    sealcarrier(source, programbytes, "someone else's note", keybytes("theirs"));
    std::string carrier = path("mine.exe");

    CliResult written = write(carrier, "my note", {"mine", "mine"}, {"--program", source});
    ASSERT_EQ(written.code, 0) << written.err;

    std::string bytes = readbytes(carrier);
    // "my note" is 7 bytes, padded to 16. Had the source's trailer been copied along, the file
    // would be longer.
    EXPECT_EQ(bytes.size(), onetrailer(programbytes.size(), 7));
    EXPECT_TRUE(bytes.compare(0, programbytes.size(), programbytes) == 0);
    EXPECT_TRUE(opens(carrier, keybytes("mine")));
    EXPECT_FALSE(opens(carrier, keybytes("theirs")));
    CliResult info = runcli({"info", carrier});
    EXPECT_EQ(infoline(info.out, "flags"), "0x00000000");
    EXPECT_EQ(infoline(info.out, "width"), "0");
}

TEST_F(NewCarrier, DefaultProgramIsTheHushpadBesideTheTool) {
    // A copy of the tool in a folder of its own, with a stand-in Hushpad.exe beside it.
    std::string tools = path("tools");
    // The program beside the tool has bytes of its own, so the front of the new carrier shows
    // which program was used.
    std::string otherprogram = fakeprogram(5000);
#ifdef _WIN32
    std::string tool = inside(tools, "hushpad-cli.exe");
#else
    std::string tool = inside(tools, "hushpad-cli");
#endif
    // Both blocks use this same run, and their order matters: the first must fail and leave no
    // carrier, so that the second again makes a new one and asks for the passphrase twice.
    CliRun run;
    run.tool = tool;
    std::string text = path("text.txt");
    writebytes(text, "note");
    std::string carrier = path("note.exe");
    run.args = {"write", carrier, "-i", text, "--passphrase-fd", "0"};
    run.input = lines({"pw", "pw"});

    {
        SCOPED_TRACE("no Hushpad.exe beside the tool");
        makefolder(tools);
        copyfile(toolpath(), tool);
        CliResult result = runcli(run);
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find("no program to make"), std::string::npos) << result.err;
        EXPECT_FALSE(exists(carrier));
    }
    {
        SCOPED_TRACE("Hushpad.exe beside the tool");
        writebytes(inside(tools, "Hushpad.exe"), otherprogram);
        CliResult result = runcli(run);
        ASSERT_EQ(result.code, 0) << result.err;
        std::string bytes = readbytes(carrier);
        EXPECT_TRUE(bytes.compare(0, otherprogram.size(), otherprogram) == 0);
        EXPECT_EQ(bytes.size(), onetrailer(otherprogram.size(), 4));
    }
}

TEST_F(NewCarrier, NothingIsMadeWhenTheTwoPassphrasesDiffer) {
    std::string carrier = path("note.exe");
    CliResult result = write(carrier, "text", {"one", "two"}, {"--program", program});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("passphrases don't match"), std::string::npos) << result.err;
    EXPECT_FALSE(exists(carrier));
    EXPECT_TRUE(leftovers(folder).empty());
}

// The passphrases agree and the program is a proper one, so the existing file without a note is
// what stops the write. It must keep its bytes, since it may be something unrelated whose path was
// typed by mistake.
TEST_F(NewCarrier, AFileWithoutNoteIsNotReplaced) {
    std::string other = path("letter.txt");
    writebytes(other, "not a carrier");
    CliResult result = write(other, "text", {"pw", "pw"}, {"--program", program});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("holds no note"), std::string::npos) << result.err;
    EXPECT_EQ(readbytes(other), "not a carrier");
}

using ChangedPassphrase = CliTest;

// The answers are the old passphrase, then the new one twice. Text, program, flags and window size
// must come through the new sealing unchanged.
TEST_F(ChangedPassphrase, OpensUnderTheNewPassphraseOnly) {
    std::string carrier = path("note.exe");
    sealcarrier(carrier, programbytes, u8"秘密\r\n", keybytes("old"), false, true, 800, 600);

    CliResult changed = passwd(carrier, {"old", "new", "new"});
    ASSERT_EQ(changed.code, 0) << changed.err;

    EXPECT_FALSE(opens(carrier, keybytes("old")));
    EXPECT_EQ(unseal(carrier, keybytes("new")), u8"秘密\r\n");
    std::string bytes = readbytes(carrier);
    EXPECT_TRUE(bytes.compare(0, programbytes.size(), programbytes) == 0);
    EXPECT_EQ(bytes.size(), onetrailer(programbytes.size(), std::string(u8"秘密\r\n").size()));
    CliResult info = runcli({"info", carrier});
    EXPECT_EQ(infoline(info.out, "maximized"), "yes");
    EXPECT_EQ(infoline(info.out, "width"), "800");
    EXPECT_TRUE(leftovers(folder).empty());
}

TEST_F(ChangedPassphrase, MismatchedNewPassphrasesChangeNothing) {
    std::string carrier = path("note.exe");
    sealcarrier(carrier, programbytes, "text", keybytes("old"));
    std::string before = readbytes(carrier);
    // The old passphrase is right and the repeated new one is not, so the exit code is 1 and not
    // the 2 of a wrong passphrase.
    CliResult changed = passwd(carrier, {"old", "new", "nwe"});
    EXPECT_EQ(changed.code, 1);
    EXPECT_TRUE(readbytes(carrier) == before);
}

using Strip = CliTest;

TEST_F(Strip, WritesTheProgramWithoutItsNote) {
    std::string carrier = path("note.exe");
    sealcarrier(carrier, programbytes, "text", keybytes("pw"));
    std::string out = path("bare.exe");
    // Writing over this file without cutting it would leave a tail of x after a shorter program,
    // which the comparison of all bytes would catch.
    writebytes(out, std::string(100000, 'x'));  // an older, longer file of that name

    CliResult result = runcli({"strip", carrier, out});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_TRUE(readbytes(out) == programbytes);

    // A bare program has nothing to strip. It is refused, not copied, and no output file may
    // appear.
    CliResult again = runcli({"strip", program, path("again.exe")});
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("holds no note"), std::string::npos) << again.err;
    EXPECT_FALSE(exists(path("again.exe")));
    EXPECT_TRUE(leftovers(folder).empty());
}

// This needs no fixture, as it tests the command line alone and makes no files.
TEST(CommandLine, HelpVersionAndUsageErrors) {
    for (const char* command : {"info", "read", "write", "passwd", "strip"}) {
        SCOPED_TRACE(command);
        CliResult help = runcli({command, "--help"});
        EXPECT_EQ(help.code, 0);
        // rfind with position 0 can match at the very start only, so this checks that the help
        // begins with the usage line of its own command.
        EXPECT_EQ(help.out.rfind(std::string("Usage: hushpad-cli ") + command, 0), 0u) << help.out;
    }
    CliResult overview = runcli({"--help"});
    EXPECT_EQ(overview.code, 0);
    EXPECT_NE(overview.out.find("passwd CARRIER"), std::string::npos);
    CliResult version = runcli({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "hushpad-cli " HUSHPAD_VERSION "\n");

    // The test creates no x.exe, so the message expected in each case must concern the command
    // line and not a file that cannot be opened.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } wrong[] = {
        {{}, "no command given"},
        {{"open", "x.exe"}, "unknown command 'open'"},
        {{"read"}, "read takes one path"},
        {{"strip", "x.exe"}, "strip takes two paths"},
        {{"read", "x.exe", "--readonly"}, "does not apply to read"},
        {{"info", "x.exe", "-o", "out"}, "does not apply to info"},
        {{"read", "x.exe", "-o"}, "needs a value"},
        {{"read", "x.exe", "--passphrase-fd", "three"}, "needs a descriptor number"},
        {{"write", "x.exe", "--colour"}, "unknown option"},
    };
    for (const Case& c : wrong) {
        SCOPED_TRACE(c.message);
        CliResult result = runcli(c.args);
        // Usage errors have a code of their own, 64, apart from 1 for a refused or failed
        // operation and 2 for a wrong passphrase, so scripts can tell them apart.
        EXPECT_EQ(result.code, 64);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}
