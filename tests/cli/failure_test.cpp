// A save that meets an obstacle leaves the old carrier exactly as it was, still opening with its
// old passphrase, and no temporary file behind; a read whose output fails leaves no part of the
// text. The obstacles also stop root, which CI runs as (a read-only file does not): real ones,
// and natively a preloaded library standing in for a disk whose fsync or close fails.
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#endif

#include "cliharness.h"

namespace {

struct Save {
    const char* name;  // the command
    std::vector<std::string> answers;
};

CliRun saverun(const Save& save, const std::string& carrier, const std::string& textfile) {
    CliRun run;
    run.args = {save.name, carrier, "--passphrase-fd", "0"};
    if (std::string(save.name) == "write") run.args.insert(run.args.end(), {"-i", textfile});
    run.input = lines(save.answers);
    return run;
}

const Save saves[] = {
    {"write", {"old"}},
    {"passwd", {"old", "new", "new"}},
};

}  // namespace

using BlockedSave = CliTest;

#ifdef _WIN32

// Wine, like Windows, refuses to replace or delete a file that another process holds open
// without delete sharing, and refuses any open of a file held without sharing.
TEST_F(BlockedSave, CarrierHeldOpenByAnotherProgram) {
    struct Holder {
        const char* name;
        DWORD share;
        const char* message;
    } holders[] = {
        {"readers allowed", FILE_SHARE_READ, "could not replace"},
        {"no sharing", 0, "cannot be read"},
    };
    std::string text = path("text.txt");
    writebytes(text, "new text");
    for (const Holder& h : holders) {
        for (const Save& s : saves) {
            SCOPED_TRACE(std::string(h.name) + ", " + s.name);
            std::string carrier = path("note.exe");
            sealcarrier(carrier, programbytes, "old text", keybytes("old"));
            std::string before = readbytes(carrier);
            HANDLE held = CreateFileA(carrier.c_str(), GENERIC_READ, h.share, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
            CliResult result = runcli(saverun(s, carrier, text));
            CloseHandle(held);
            EXPECT_EQ(result.code, 1);
            EXPECT_NE(result.err.find(h.message), std::string::npos) << result.err;
            EXPECT_TRUE(readbytes(carrier) == before);
            EXPECT_EQ(unseal(carrier, keybytes("old")), "old text");
            EXPECT_TRUE(leftovers(folder).empty());
        }
    }
}

#else

// RLIMIT_FSIZE binds root as well: a limit below the program stops the copy, one just above it
// stops the note's trailer.
TEST_F(BlockedSave, FileSizeLimitStopsTheCopyOrTheTrailer) {
    struct Limit {
        const char* name;
        uint64_t bytes;
        const char* message;
    } limits[] = {
        {"copy of the program", 1000, "could not copy the program"},
        {"trailer", programbytes.size() + 10, "could not write the note"},
        // Regression: a write that starts at the limit raised SIGXFSZ, which killed the tool
        // and left its temporary file.
        {"trailer, at the limit", programbytes.size(), "could not write the note"},
    };
    std::string text = inside(folder + "-text", "text.txt");
    makefolder(folder + "-text");
    writebytes(text, "new text");
    for (const Limit& l : limits) {
        for (const Save& s : saves) {
            SCOPED_TRACE(std::string(l.name) + ", " + s.name);
            std::string carrier = path("note.exe");
            sealcarrier(carrier, programbytes, "old text", keybytes("old"));
            std::string before = readbytes(carrier);
            CliRun run = saverun(s, carrier, text);
            run.filesizelimit = l.bytes;
            CliResult result = runcli(run);
            EXPECT_EQ(result.code, 1);
            EXPECT_NE(result.err.find(l.message), std::string::npos) << result.err;
            EXPECT_NE(result.err.find("is unchanged"), std::string::npos) << result.err;
            EXPECT_TRUE(readbytes(carrier) == before);
            EXPECT_EQ(unseal(carrier, keybytes("old")), "old text");
            EXPECT_TRUE(leftovers(folder).empty());
        }
    }
}

// A folder the user may not write to. Root may write anywhere, so as root the tool runs as the
// unprivileged user nobody, which can read the carrier but not create the temporary file.
TEST_F(BlockedSave, ReadOnlyFolder) {
    std::string text = inside(folder + "-text", "text.txt");
    makefolder(folder + "-text");
    writebytes(text, "new text");
    ::chmod(text.c_str(), 0644);
    ::chmod((folder + "-text").c_str(), 0755);
    for (const Save& s : saves) {
        SCOPED_TRACE(s.name);
        std::string carrier = path("note.exe");
        ::chmod(folder.c_str(), 0755);
        sealcarrier(carrier, programbytes, "old text", keybytes("old"));
        ::chmod(carrier.c_str(), 0644);
        ::chmod(folder.c_str(), 0555);
        CliRun probe;
        probe.args = {"info", carrier};
        probe.unprivileged = true;
        if (runcli(probe).code != 0) {
            ::chmod(folder.c_str(), 0755);
            GTEST_SKIP() << "the build folder cannot be reached as nobody here";
        }
        std::string before = readbytes(carrier);
        CliRun run = saverun(s, carrier, text);
        run.unprivileged = true;
        CliResult result = runcli(run);
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find("is unchanged"), std::string::npos) << result.err;
        EXPECT_TRUE(readbytes(carrier) == before);
        EXPECT_EQ(unseal(carrier, keybytes("old")), "old text");
        EXPECT_TRUE(leftovers(folder).empty());
    }
    ::chmod(folder.c_str(), 0755);
}

namespace {

// Loads the library that makes fsync or close of the file whose name contains part fail as a
// disk with a deferred write error (a network file system, a full quota) would.
std::vector<std::string> failing(const char* call, const std::string& part) {
    return {"LD_PRELOAD=" HUSHPAD_FAULTYIO, std::string("HUSHPAD_FAIL_") + call + "=" + part};
}

}  // namespace

using BlockedStrip = CliTest;

// Regression: strip moved its copy onto OUT without flushing it, so a crash could leave OUT short.
// The temporary copy may have no name: every file in the test folder fails its fsync.
TEST_F(BlockedStrip, CopyThatCannotReachTheDiskReplacesNothing) {
    std::string carrier = path("note.exe");
    sealcarrier(carrier, programbytes, "text", keybytes("pw"));
    std::string other = path("bare.exe");
    writebytes(other, "an older file");
    struct Case {
        std::string out;
        const char* message;
    } cases[] = {
        {other, "to the disk"},
        // The carrier itself is refused before anything is copied.
        {carrier, "is the same file as"},
    };
    for (const Case& c : cases) {
        const std::string& out = c.out;
        SCOPED_TRACE(out);
        std::string before = readbytes(out);
        CliRun run;
        run.args = {"strip", carrier, out};
        run.environment = failing("FSYNC", folder + "/");
        CliResult result = runcli(run);
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_TRUE(readbytes(out) == before);
        EXPECT_TRUE(leftovers(folder).empty());
    }
}

using GarbledReadBack = CliTest;

// A disk that hands back other bytes than it was given: the save's read-back check must refuse
// every one of them, wherever in the trailer the byte lies, and leave the old carrier.
TEST_F(GarbledReadBack, ChangedByteKeepsTheOldCarrier) {
    const struct Case {
        const char* name;
        int fromend;  // the new trailer: a 16-byte payload, 92 bytes of trailer data
    } cases[] = {
        {"end header's length", 4},           {"last payload byte", 9},
        {"first payload byte", 8 + 16},       {"note header's flags", 8 + 16 + 76 - 64},
        {"note header's magic", 8 + 16 + 76},
    };
    std::string text = inside(folder + "-text", "text.txt");
    makefolder(folder + "-text");
    writebytes(text, "new text");
    for (const Case& c : cases) {
        for (const Save& s : saves) {
            SCOPED_TRACE(std::string(c.name) + ", " + s.name);
            std::string carrier = path("note.exe");
            sealcarrier(carrier, programbytes, "old text", keybytes("old"));
            std::string before = readbytes(carrier);
            CliRun run = saverun(s, carrier, text);
            // The named temporary, so that only its reads are garbled.
            run.environment = {"LD_PRELOAD=" HUSHPAD_FAULTYIO, "HUSHPAD_NO_TMPFILE=1",
                               "HUSHPAD_FLIP_READ=.hushpad-cli-",
                               "HUSHPAD_FLIP_FROMEND=" + std::to_string(c.fromend)};
            CliResult result = runcli(run);
            EXPECT_EQ(result.code, 1);
            EXPECT_NE(result.err.find("did not read back intact"), std::string::npos) << result.err;
            EXPECT_TRUE(readbytes(carrier) == before);
            EXPECT_TRUE(leftovers(folder).empty());
        }
        SCOPED_TRACE(std::string(c.name) + ", upgrade");
        std::string carrier = path("note.exe");
        sealcarrier(carrier, hushpadprogram(), "old text", keybytes("old"));
        std::string before = readbytes(carrier);
        std::string newer = path("Hushpad-new.exe");
        writebytes(newer, withversion(hushpadprogram(), '9'));
        CliRun run;
        run.args = {"upgrade", carrier, "--program", newer};
        run.environment = {"LD_PRELOAD=" HUSHPAD_FAULTYIO, "HUSHPAD_NO_TMPFILE=1",
                           "HUSHPAD_FLIP_READ=.hushpad-cli-",
                           "HUSHPAD_FLIP_FROMEND=" + std::to_string(c.fromend)};
        CliResult result = runcli(run);
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find("did not read back intact"), std::string::npos) << result.err;
        EXPECT_TRUE(readbytes(carrier) == before);
        EXPECT_TRUE(leftovers(folder).empty());
    }
}

using FailedOutput = CliTest;

// Regression: read -o kept the clear text written before a failure, and took a failed close
// for success.
TEST_F(FailedOutput, ReadLeavesNoPartOfTheText) {
    std::string carrier = path("note.exe");
    sealcarrier(carrier, programbytes, std::string(100000, 's'), keybytes("pw"));
    struct Case {
        const char* name;
        uint64_t filesizelimit;
        std::vector<std::string> environment;
        const char* device;  // -o names a link to this device, which must survive
    } cases[] = {
        {"write cut short", 4096, {}, nullptr},
        // The text is written into a file beside out.txt, which may have no name yet.
        {"close fails", 0, failing("CLOSE", folder + "/"), nullptr},
        {"full device", 0, {}, "/dev/full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = path("out.txt");
        if (c.device) ASSERT_EQ(::symlink(c.device, out.c_str()), 0);
        CliRun run;
        run.args = {"read", carrier, "--passphrase-fd", "0", "-o", out};
        run.input = lines({"pw"});
        run.filesizelimit = c.filesizelimit;
        run.environment = c.environment;
        CliResult result = runcli(run);
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find("could not write the text to"), std::string::npos) << result.err;
        struct stat status;
        EXPECT_EQ(::lstat(out.c_str(), &status) == 0, c.device != nullptr);
        std::remove(out.c_str());
    }
}

#endif
