// Paths a careless or hostile hand gives the tool: an output that is its own input, symbolic
// links, files that are not files, inputs larger than any note, and a save killed half-way. In
// each case the note survives, no clear text is left behind, and the tool does not hang.
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#endif

#include "cliharness.h"

using SameFile = CliTest;

// Regression: strip C C and read C -o C replaced the carrier and exited 0.
TEST_F(SameFile, OutputOntoAnInputIsRefused) {
    std::string carrier = path("note.exe");
    std::string text = path("text.txt");
    writebytes(text, "new text");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string alias;  // natively: made a link to the carrier first ("hard" or "soft")
    } cases[] = {
        {"strip C C", {"strip", carrier, carrier}, ""},
        {"read C -o C", {"read", carrier, "--passphrase-fd", "0", "-o", carrier}, ""},
        {"write C -i C", {"write", carrier, "--passphrase-fd", "0", "-i", carrier}, ""},
#ifndef _WIN32
        {"strip onto a symbolic link to C", {"strip", carrier, path("soft.exe")}, "soft"},
        {"read -o a hard link to C",
         {"read", carrier, "--passphrase-fd", "0", "-o", path("hard.exe")},
         "hard"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sealcarrier(carrier, programbytes, "old text", keybytes("old"));
        std::string before = readbytes(carrier);
#ifndef _WIN32
        std::remove(path("soft.exe").c_str());
        std::remove(path("hard.exe").c_str());
        if (c.alias == "soft") ASSERT_EQ(::symlink(carrier.c_str(), path("soft.exe").c_str()), 0);
        if (c.alias == "hard") ASSERT_EQ(::link(carrier.c_str(), path("hard.exe").c_str()), 0);
#endif
        CliResult result = runcli(c.args, lines({"old"}));
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find("is the same file as"), std::string::npos) << result.err;
        EXPECT_TRUE(readbytes(carrier) == before);
        EXPECT_EQ(unseal(carrier, keybytes("old")), "old text");
        EXPECT_TRUE(leftovers(folder).empty());
    }
}

#ifndef _WIN32

namespace {

bool islink(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::string linktarget(const std::string& path) {
    char target[4096];
    ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : "";
}

unsigned modeof(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Every file under folder whose bytes contain text.
std::vector<std::string> holding(const std::string& folder, const std::string& text) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() &&
            readbytes(entry.path().string()).find(text) != std::string::npos)
            found.push_back(entry.path().string());
    return found;
}

}  // namespace

using LinkedCarrier = CliTest;

// Regression: passwd LINK replaced the link with a new file and left the real carrier under the
// old passphrase.
TEST_F(LinkedCarrier, SaveReplacesTheFileTheLinkNamesAndKeepsTheLink) {
    makefolder(path("real"));
    std::string real = path("real/note.exe");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // name, what it points to
    } cases[] = {
        {"absolute link", {{"link.exe", real}}},
        {"relative links, two hops", {{"link.exe", "hop.exe"}, {"hop.exe", "real/note.exe"}}},
    };
    std::string text = inside(folder + "-text", "text.txt");
    makefolder(folder + "-text");
    writebytes(text, "written through the link");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sealcarrier(real, programbytes, "old text", keybytes("old"));
        ::chmod(real.c_str(), 0750);
        for (const auto& l : c.links) {
            std::remove(path(l.first).c_str());
            ASSERT_EQ(::symlink(l.second.c_str(), path(l.first).c_str()), 0);
        }
        std::string link = path("link.exe");
        CliResult changed = passwd(link, {"old", "new", "new"});
        ASSERT_EQ(changed.code, 0) << changed.err;
        EXPECT_EQ(unseal(real, keybytes("new")), "old text");
        CliResult written =
            runcli({"write", link, "-i", text, "--passphrase-fd", "0"}, lines({"new"}));
        ASSERT_EQ(written.code, 0) << written.err;
        EXPECT_EQ(unseal(real, keybytes("new")), "written through the link");
        for (const auto& l : c.links) {
            EXPECT_TRUE(islink(path(l.first))) << l.first;
            EXPECT_EQ(linktarget(path(l.first)), l.second);
        }
        EXPECT_EQ(modeof(real), 0750u);
        EXPECT_TRUE(leftovers(folder).empty());
        EXPECT_TRUE(leftovers(path("real")).empty());
    }
    // A link to a carrier not made yet: write makes the file it names.
    std::string dangling = path("later.exe");
    ASSERT_EQ(::symlink("real/later.exe", dangling.c_str()), 0);
    CliResult made =
        runcli({"write", dangling, "-i", text, "--program", program, "--passphrase-fd", "0"},
               lines({"pw", "pw"}));
    ASSERT_EQ(made.code, 0) << made.err;
    EXPECT_TRUE(islink(dangling));
    EXPECT_EQ(unseal(path("real/later.exe"), keybytes("pw")), "written through the link");
}

using ReadOutput = CliTest;

// Regression: a read -o LINK that failed removed the link and left the clear text it had written
// in the file the link names.
TEST_F(ReadOutput, GoesThroughALinkIntoPlaceOnlyWhenComplete) {
    std::string secret(100000, 's');
    secret += "THE-SECRET";
    std::string carrier = path("note.exe");
    sealcarrier(carrier, programbytes, secret, keybytes("pw"));
    makefolder(path("real"));
    std::string real = path("real/out.txt");
    std::string link = path("out.txt");
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);

    struct Case {
        const char* name;
        bool existing;           // the file the link names exists, with mode 0640
        uint64_t filesizelimit;  // 0: the read succeeds
    } cases[] = {
        {"fails, over an existing file", true, 4096},
        {"fails, no file yet", false, 4096},
        {"succeeds, over an existing file", true, 0},
        {"succeeds, no file yet", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(real.c_str());
        if (c.existing) {
            writebytes(real, "older text");
            ::chmod(real.c_str(), 0640);
        }
        CliRun run;
        run.args = {"read", carrier, "--passphrase-fd", "0", "-o", link};
        run.input = lines({"pw"});
        run.filesizelimit = c.filesizelimit;
        CliResult result = runcli(run);
        EXPECT_TRUE(islink(link));
        EXPECT_TRUE(leftovers(folder).empty());
        EXPECT_TRUE(leftovers(path("real")).empty());
        if (c.filesizelimit) {
            EXPECT_EQ(result.code, 1);
            EXPECT_NE(result.err.find("could not write the text to"), std::string::npos)
                << result.err;
            EXPECT_EQ(exists(real), c.existing);
            if (c.existing) EXPECT_EQ(readbytes(real), "older text");
            EXPECT_TRUE(holding(folder, "THE-SECRET").empty());
        } else {
            EXPECT_EQ(result.code, 0) << result.err;
            EXPECT_TRUE(readbytes(real) == secret);
            // Clear text is for its owner alone unless the file it replaces said otherwise.
            EXPECT_EQ(modeof(real), c.existing ? 0640u : 0600u);
        }
    }
}

using NotAFile = CliTest;

// Regression: a FIFO hung every command (the harness kills a hung tool after a minute), a
// directory was reported as a damaged end header, and -i /dev/zero read until memory ran out.
TEST_F(NotAFile, DirectoryFifoAndDeviceAreRefusedWithoutWaiting) {
    std::string carrier = path("note.exe");
    sealcarrier(carrier, programbytes, "old text", keybytes("old"));
    std::string text = path("text.txt");
    writebytes(text, "new text");
    std::string fifo = path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string directory = path("folder.exe");
    makefolder(directory);
    struct Kind {
        std::string path;
        const char* shown;
    } kinds[] = {
        {fifo, "a FIFO"},
        {directory, "a directory"},
        {"/dev/zero", "a device"},
    };
    for (const Kind& k : kinds) {
        struct Role {
            const char* name;
            std::vector<std::string> args;
        } roles[] = {
            {"info CARRIER", {"info", k.path}},
            {"read CARRIER", {"read", k.path, "--passphrase-fd", "0"}},
            {"passwd CARRIER", {"passwd", k.path, "--passphrase-fd", "0"}},
            {"write CARRIER", {"write", k.path, "-i", text, "--passphrase-fd", "0"}},
            {"strip CARRIER", {"strip", k.path, path("bare.exe")}},
            {"write -i INPUT", {"write", carrier, "-i", k.path, "--passphrase-fd", "0"}},
            {"write --program PROGRAM",
             {"write", path("new.exe"), "-i", text, "--program", k.path, "--passphrase-fd", "0"}},
        };
        for (const Role& r : roles) {
            SCOPED_TRACE(std::string(r.name) + " as " + k.shown);
            CliResult result = runcli(r.args, lines({"old", "old", "old"}));
            EXPECT_EQ(result.code, 1) << result.err;
            EXPECT_NE(result.err.find(std::string("not a regular file (") + k.shown + ")"),
                      std::string::npos)
                << result.err;
        }
    }
    EXPECT_EQ(unseal(carrier, keybytes("old")), "old text");
    EXPECT_FALSE(exists(path("new.exe")));
    EXPECT_FALSE(exists(path("bare.exe")));
    EXPECT_TRUE(leftovers(folder).empty());
}

// Regression: a huge input was read whole before its length was judged. A sparse file beyond
// 4 GiB costs no disk, and read whole it ran the buffer out of range ("out of memory").
TEST_F(NotAFile, HugeInputIsRefusedAfterABoundedRead) {
    std::string huge = path("huge.txt");
    int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    bool sized = ::ftruncate(fd, (5ll << 30)) == 0;
    ::close(fd);
    if (!sized) GTEST_SKIP() << "no sparse files here";
    std::string carrier = path("note.exe");
    CliResult result =
        runcli({"write", carrier, "-i", huge, "--program", program, "--passphrase-fd", "0"},
               lines({"pw", "pw"}));
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("longer than Hushpad's editor holds"), std::string::npos)
        << result.err;
    EXPECT_FALSE(exists(carrier));
    std::remove(huge.c_str());
}

// Regression: strip onto a device, a FIFO or a link to one renamed a regular file into its
// place (as root it replaced /dev/full), and onto a folder it blamed "no permission". Each is
// refused by name and left as it was.
TEST_F(NotAFile, StripWritesOntoNothingButARegularFile) {
    std::string carrier = path("note.exe");
    sealcarrier(carrier, programbytes, "text", keybytes("pw"));
    std::string fifo = path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string device = path("device");
    // A device node of our own needs root; a link to /dev/null stands for one otherwise.
    bool made = ::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    std::string link = path("link");
    ASSERT_EQ(::symlink(made ? device.c_str() : "/dev/null", link.c_str()), 0);
    std::string fifolink = path("fifolink");
    ASSERT_EQ(::symlink(fifo.c_str(), fifolink.c_str()), 0);
    std::string directory = path("folder");
    makefolder(directory);
    struct Case {
        std::string out;
        const char* shown;
        mode_t type;
    } cases[] = {
        {made ? device : "/dev/null", "a device", S_IFCHR},
        {link, "a device", S_IFCHR},
        {fifo, "a FIFO", S_IFIFO},
        {fifolink, "a FIFO", S_IFIFO},
        {directory, "a directory", S_IFDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        struct stat before;
        ASSERT_EQ(::lstat(c.out.c_str(), &before), 0);
        CliResult result = runcli({"strip", carrier, c.out});
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find(c.out + ": not a regular file (" + c.shown + ")"),
                  std::string::npos)
            << result.err;
        struct stat after, named;
        ASSERT_EQ(::lstat(c.out.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        ASSERT_EQ(::stat(c.out.c_str(), &named), 0);
        EXPECT_EQ(named.st_mode & S_IFMT, c.type);
    }
    EXPECT_TRUE(leftovers(folder).empty());
    EXPECT_TRUE(leftovers(directory).empty());
}

// Regression: read -o /dev/stdout into a pipe failed with "cannot be created": the link names
// pipe:[N], no file, and the tool followed it by hand. A pipe or a FIFO named as the output is
// written directly, as docs/cli.md says.
TEST_F(ReadOutput, APipeOrFifoNamedAsTheOutputIsWrittenDirectly) {
    std::string carrier = path("note.exe");
    sealcarrier(carrier, programbytes, "line one\r\nline two", keybytes("pw"));
    for (const char* named : {"/dev/stdout", "/dev/fd/1"}) {
        SCOPED_TRACE(named);
        CliRun run;
        run.tool = "/bin/sh";
        run.args = {"-c", "\"$0\" read \"$1\" --passphrase-fd 0 -o \"$2\" | cat", toolpath(),
                    carrier, named};
        run.input = "pw\n";
        CliResult result = runcli(run);
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(result.out, "line one\nline two");
    }
    std::string fifo = path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    CliResult result = runcli({"read", carrier, "--passphrase-fd", "0", "-o", fifo}, "pw\n");
    EXPECT_EQ(result.code, 0) << result.err;
    char got[64] = {};
    ssize_t n = ::read(reader, got, sizeof got);
    ::close(reader);
    EXPECT_EQ(std::string(got, n > 0 ? static_cast<size_t>(n) : 0), "line one\nline two");
    struct stat status;
    ASSERT_EQ(::lstat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_TRUE(leftovers(folder).empty());
}

using KilledSave = CliTest;

// Regression: a save killed after its temporary carrier was complete left it beside the
// carrier, holding the note under the new passphrase while the carrier kept the old one. The
// fault library stops the tool at the flush of the complete temporary file; the test kills it.
TEST_F(KilledSave, LeavesNoTemporaryFile) {
    std::string text = inside(folder + "-text", "text.txt");
    makefolder(folder + "-text");
    writebytes(text, "new text");
    struct Save {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> answers;
    } saves[] = {
        {"write", {"write", path("note.exe"), "-i", text, "--passphrase-fd", "0"}, {"old"}},
        {"passwd", {"passwd", path("note.exe"), "--passphrase-fd", "0"}, {"old", "new", "new"}},
    };
    for (const Save& s : saves) {
        SCOPED_TRACE(s.name);
        std::string carrier = path("note.exe");
        sealcarrier(carrier, programbytes, "old text", keybytes("old"));
        std::string before = readbytes(carrier);
        CliRun run;
        run.args = s.args;
        run.input = lines(s.answers);
        run.environment = {"LD_PRELOAD=" HUSHPAD_FAULTYIO, "HUSHPAD_STOP_FSYNC=" + folder + "/"};
        CliResult result = runcli(run);
        EXPECT_TRUE(result.killed) << result.code << " " << result.err;
        EXPECT_TRUE(readbytes(carrier) == before);
        EXPECT_TRUE(leftovers(folder).empty());
    }
}

// Where the file system has no O_TMPFILE the temporary file has a name, and a killed save leaves
// it; the next save removes it, and any other file of the tool's own name pattern that no
// running process holds, whatever it holds, but no file of another name.
TEST_F(KilledSave, WithoutNamelessFilesTheNextSaveRemovesTheStaleOne) {
    std::string carrier = path("note.exe");
    sealcarrier(carrier, programbytes, "old text", keybytes("old"));
    const std::string named = "HUSHPAD_NO_TMPFILE=1";
    struct Bait {
        const char* name;
        std::string bytes;
        bool kept;
    } baits[] = {
        {".hushpad-cli-0000ABCD.tmp", "a user's own text", false},
        {".hushpad-cli-0000abcd.tmp", programbytes, true},  // not a name the tool makes
        {"Hushpad-1A2B.tmp", programbytes, true},
        {".hushpad-cli-0000ABCD.tmp.bak", programbytes, true},
    };
    for (const Bait& b : baits)
        writebytes(path(b.name), b.bytes);

    CliRun killed;
    killed.args = {"passwd", carrier, "--passphrase-fd", "0"};
    killed.input = lines({"old", "new", "new"});
    killed.environment = {"LD_PRELOAD=" HUSHPAD_FAULTYIO, named,
                          "HUSHPAD_STOP_FSYNC=" + folder + "/.hushpad-cli-"};
    CliResult result = runcli(killed);
    ASSERT_TRUE(result.killed) << result.code << " " << result.err;
    // The stale one and the two baits of other names; the killed save removed the third itself.
    EXPECT_EQ(leftovers(folder).size(), 3u);
    EXPECT_EQ(unseal(carrier, keybytes("old")), "old text");

    CliRun next;
    next.args = {"passwd", carrier, "--passphrase-fd", "0"};
    next.input = lines({"old", "newer", "newer"});
    next.environment = {"LD_PRELOAD=" HUSHPAD_FAULTYIO, named};
    CliResult saved = runcli(next);
    ASSERT_EQ(saved.code, 0) << saved.err;
    EXPECT_EQ(unseal(carrier, keybytes("newer")), "old text");
    for (const Bait& b : baits) {
        SCOPED_TRACE(b.name);
        if (b.kept)
            EXPECT_TRUE(readbytes(path(b.name)) == b.bytes);
        else
            EXPECT_FALSE(exists(path(b.name)));
    }
    EXPECT_EQ(leftovers(folder).size(), 2u);  // the kept baits that match a temporary name
}

#endif
