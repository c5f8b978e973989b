// The tool's temporary files beside a carrier or an output: what a killed command left there is
// removed by the next command that writes in that folder, whatever it holds, unless a running
// process marks it as in use. A running save marks its file natively with a lock on it and on
// Windows with a named mutex; the test takes the mark the same way to stand in for one.
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "cliharness.h"

namespace {

// Marks the temporary file at path as in use, as a running save of the tool does, until it is
// destroyed.
class InUse {
public:
    explicit InUse(const std::string& path) {
#ifdef _WIN32
        std::string digits = path.substr(path.size() - 12, 8);
        mark = CreateMutexA(nullptr, FALSE, ("Local\\hushpad-cli-" + digits).c_str());
        EXPECT_NE(mark, nullptr);
#else
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(::flock(fd, LOCK_EX), 0);
#endif
    }
    ~InUse() {
#ifdef _WIN32
        CloseHandle(mark);
#else
        ::close(fd);
#endif
    }
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

private:
#ifdef _WIN32
    HANDLE mark;
#else
    int fd;
#endif
};

}  // namespace

using StaleTemporary = CliTest;

TEST_F(StaleTemporary, TheNextCommandInTheFolderRemovesItWhateverItHolds) {
    const std::string hushpad = hushpadprogram();
    const std::string newer = path("Hushpad-new.exe");
    writebytes(newer, withversion(hushpad, '9'));
    const std::string carrier = path("note.exe");
    const std::string text = path("text.txt");
    writebytes(text, "new text");
    // What a killed upgrade leaves: a whole carrier of another program.
    const std::string othercarrier = path("other.exe");
    sealcarrier(othercarrier, readbytes(newer), "other text", keybytes("other"));
    struct Bait {
        const char* name;
        std::string bytes;
        bool inuse;  // marked as a running save marks it
        bool kept;
    } baits[] = {
        {".hushpad-cli-0000ABCD.tmp", "a text of someone's", false, false},
        {".hushpad-cli-0000ABCE.tmp", readbytes(othercarrier), false, false},
        {".hushpad-cli-0000ABCF.tmp", "", false, false},
        {".hushpad-cli-0000BEEF.tmp", hushpad, true, true},
        {"Hushpad-1A2B.tmp", hushpad, false, true},  // the program's own temporary, not ours
    };
    struct Command {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> answers;
    } commands[] = {
        {"write", {"write", carrier, "-i", text, "--passphrase-fd", "0"}, {"old"}},
        {"passwd", {"passwd", carrier, "--passphrase-fd", "0"}, {"old", "new", "new"}},
        {"strip", {"strip", carrier, path("bare.exe")}, {}},
        {"upgrade", {"upgrade", carrier, "--program", newer}, {}},
        {"read -o", {"read", carrier, "--passphrase-fd", "0", "-o", path("out.txt")}, {"old"}},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        sealcarrier(carrier, hushpad, "old text", keybytes("old"));
        for (const Bait& b : baits)
            writebytes(path(b.name), b.bytes);
        {
            InUse running(path(baits[3].name));
            CliResult result = runcli(c.args, lines(c.answers));
            EXPECT_EQ(result.code, 0) << result.err;
        }
        for (const Bait& b : baits) {
            SCOPED_TRACE(b.name);
            if (b.kept)
                EXPECT_TRUE(readbytes(path(b.name)) == b.bytes);
            else
                EXPECT_FALSE(exists(path(b.name)));
            std::remove(path(b.name).c_str());
        }
    }
}

#ifndef _WIN32

// Regression: an upgrade killed between giving its complete temporary file a name and the rename
// left a whole carrier of the new program beside the carrier, and later saves kept it, as it did
// not hold the carrier's own program. The fault library stops the tool there; the test kills it.
TEST_F(StaleTemporary, AKilledUpgradesTemporaryIsRemovedByTheNextWrite) {
    const std::string hushpad = hushpadprogram();
    const std::string newer = path("Hushpad-new.exe");
    writebytes(newer, withversion(hushpad, '9'));
    const std::string carrier = path("note.exe");
    const std::string text = inside(folder + "-text", "text.txt");
    makefolder(folder + "-text");
    writebytes(text, "new text");
    struct Case {
        const char* name;
        std::vector<std::string> environment;
    } cases[] = {
        {"between the name and the rename",
         {"LD_PRELOAD=" HUSHPAD_FAULTYIO, "HUSHPAD_STOP_RENAME=/.hushpad-cli-"}},
        {"without nameless files, at its flush",
         {"LD_PRELOAD=" HUSHPAD_FAULTYIO, "HUSHPAD_NO_TMPFILE=1",
          "HUSHPAD_STOP_FSYNC=" + folder + "/.hushpad-cli-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sealcarrier(carrier, hushpad, "old text", keybytes("old"));
        const std::string before = readbytes(carrier);
        CliRun killed;
        killed.args = {"upgrade", carrier, "--program", newer};
        killed.environment = c.environment;
        CliResult result = runcli(killed);
        ASSERT_TRUE(result.killed) << result.code << " " << result.err;
        EXPECT_TRUE(readbytes(carrier) == before);
        ASSERT_EQ(leftovers(folder).size(), 1u);

        CliResult saved =
            runcli({"write", carrier, "-i", text, "--passphrase-fd", "0"}, lines({"old"}));
        ASSERT_EQ(saved.code, 0) << saved.err;
        EXPECT_TRUE(leftovers(folder).empty());
        EXPECT_EQ(unseal(carrier, keybytes("old")), "new text");
    }
}

#endif
