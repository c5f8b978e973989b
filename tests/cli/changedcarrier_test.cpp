// A carrier that another program saves, replaces or removes while hushpad-cli works on it: just
// before its replacement the tool's save finds that the carrier is no longer what it read (its
// size, last-write time or trailer), and leaves it as the other program left it. The tool is
// held between its reading and its saving by a passphrase given only in part until the test has
// changed the carrier, natively and under wine; natively an upgrade, which asks nothing, is held
// by the fault library at the flush of its temporary file.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include "cliharness.h"

namespace {

// The last-write time of a file, taken to be put back after a change in place, as a program that
// keeps times (a copy with its times, a sync tool) leaves it.
class WriteTime {
public:
    explicit WriteTime(const std::string& path) : path(path) {
#ifdef _WIN32
        HANDLE f = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        EXPECT_TRUE(f != INVALID_HANDLE_VALUE && GetFileTime(f, nullptr, nullptr, &time));
        CloseHandle(f);
#else
        struct stat status;
        EXPECT_EQ(::stat(path.c_str(), &status), 0);
        time = status.st_mtim;
#endif
    }
    void restore() const {
#ifdef _WIN32
        HANDLE f = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        EXPECT_TRUE(f != INVALID_HANDLE_VALUE && SetFileTime(f, nullptr, nullptr, &time));
        CloseHandle(f);
#else
        struct timespec times[2] = {{0, UTIME_OMIT}, time};
        EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
#endif
    }

private:
    std::string path;
#ifdef _WIN32
    FILETIME time;
#else
    struct timespec time;
#endif
};

struct Change {
    const char* name;
    // What the other program does to the carrier (in folder).
    std::function<void(const std::string& carrier, const std::string& folder)> apply;
};

const std::string otherprogram = fakeprogram(20000);

const Change changes[] = {
    {"replaced by another carrier",
     [](const std::string& carrier, const std::string& folder) {
         std::string other = inside(folder, "saved-by-another.exe");
         sealcarrier(other, otherprogram, "another text", keybytes("another"));
         std::filesystem::rename(other, carrier);
     }},
    // Only the trailer tells this one: its size and time are as the tool read them.
    {"its note changed in place, size and time kept",
     [](const std::string& carrier, const std::string&) {
         WriteTime kept(carrier);
         std::string bytes = readbytes(carrier);
         bytes[bytes.size() - 9] ^= 0x01;  // the last payload byte
         writebytes(carrier, bytes);
         kept.restore();
     }},
    {"saved again with the same bytes",
     [](const std::string& carrier, const std::string&) {
         writebytes(carrier, readbytes(carrier));
     }},
    {"removed",
     [](const std::string& carrier, const std::string&) { std::remove(carrier.c_str()); }},
};

}  // namespace

using ChangedCarrier = CliTest;

TEST_F(ChangedCarrier, WriteAndPasswdLeaveItAsTheOtherProgramLeftIt) {
    const std::string carrier = path("note.exe");
    const std::string text = inside(folder + "-text", "text.txt");
    makefolder(folder + "-text");
    writebytes(text, "new text");
    struct Command {
        const char* name;
        std::vector<std::string> args;
        std::string rest;  // the answers after the "ol" that holds the tool
    } commands[] = {
        {"write", {"write", carrier, "-i", text, "--passphrase-fd", "0"}, "d\n"},
        {"passwd", {"passwd", carrier, "--passphrase-fd", "0"}, "d\nnew\nnew\n"},
    };
    for (const Command& c : commands) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(c.name) + ", " + change.name);
            sealcarrier(carrier, programbytes, "old text", keybytes("old"));
            // A clock of coarse ticks must show the second save as another time.
            if (std::string(change.name) == "saved again with the same bytes")
                std::filesystem::last_write_time(
                    carrier, std::filesystem::last_write_time(carrier) - std::chrono::seconds(10));
            std::string after;
            CliRun run;
            run.args = c.args;
            run.input = "ol";
            run.later = c.rest;
            run.between = [&] {
                change.apply(carrier, folder);
                after = exists(carrier) ? readbytes(carrier) : "<removed>";
            };
            CliResult result = runcli(run);
            EXPECT_EQ(result.code, 1);
            EXPECT_NE(result.err.find("changed after hushpad-cli read it"), std::string::npos)
                << result.err;
            EXPECT_TRUE((exists(carrier) ? readbytes(carrier) : "<removed>") == after);
            EXPECT_TRUE(leftovers(folder).empty());
        }
    }
}

// A new carrier is not made over a file that appeared where it goes while the tool asked.
TEST_F(ChangedCarrier, WriteMakesNoNewCarrierOverAFileThatAppeared) {
    const std::string carrier = path("note.exe");
    const std::string text = inside(folder + "-text", "text.txt");
    makefolder(folder + "-text");
    writebytes(text, "new text");
    CliRun run;
    run.args = {"write", carrier, "-i", text, "--program", program, "--passphrase-fd", "0"};
    run.input = "ne";
    run.later = "w\nnew\n";
    run.between = [&] { writebytes(carrier, "a file of someone's"); };
    CliResult result = runcli(run);
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("changed after hushpad-cli read it"), std::string::npos)
        << result.err;
    EXPECT_EQ(readbytes(carrier), "a file of someone's");
    EXPECT_TRUE(leftovers(folder).empty());
}

#ifndef _WIN32

// upgrade asks nothing: the fault library stops it at the flush of its temporary file, after
// it has read the carrier, and the test changes the carrier there before it goes on.
TEST_F(ChangedCarrier, UpgradeLeavesItAsTheOtherProgramLeftIt) {
    const std::string carrier = path("note.exe");
    const std::string newer = path("Hushpad-new.exe");
    writebytes(newer, withversion(hushpadprogram(), '9'));
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        sealcarrier(carrier, hushpadprogram(), "old text", keybytes("old"));
        if (std::string(change.name) == "saved again with the same bytes")
            std::filesystem::last_write_time(carrier, std::filesystem::last_write_time(carrier) -
                                                          std::chrono::seconds(10));
        std::string after;
        CliRun run;
        run.args = {"upgrade", carrier, "--program", newer};
        run.environment = {"LD_PRELOAD=" HUSHPAD_FAULTYIO, "HUSHPAD_STOP_FSYNC=" + folder + "/"};
        run.onstop = [&] {
            change.apply(carrier, folder);
            after = exists(carrier) ? readbytes(carrier) : "<removed>";
        };
        CliResult result = runcli(run);
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find("changed after hushpad-cli read it"), std::string::npos)
            << result.err;
        EXPECT_TRUE((exists(carrier) ? readbytes(carrier) : "<removed>") == after);
        EXPECT_TRUE(leftovers(folder).empty());
    }
}

#endif
