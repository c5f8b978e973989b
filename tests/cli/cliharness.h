// What the hushpad-cli tests share: running the real tool as a separate process with real pipes
// and files (natively and under wine), a fresh folder per test, and carriers made or taken apart
// with the container itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct CliResult {
    int code = -1;
    std::string out;
    std::string err;
    // Natively: the tool stopped itself (the fault library's stand-in for the moment a kill
    // lands) and was then killed with SIGKILL; code is 137.
    bool killed = false;
};

struct CliRun {
    std::vector<std::string> args;  // after the tool's name
    std::string input;              // standard input, through a pipe
    // Natively: lines on descriptor 3, through a second pipe, when hasfd3 is set.
    std::string fd3;
    bool hasfd3 = false;
    // Natively: the child's file-size limit in bytes (RLIMIT_FSIZE, which binds root too); 0: none.
    // SIGXFSZ keeps its default action (ending the process): the tool must ignore it itself.
    uint64_t filesizelimit = 0;
    // Natively: run as the unprivileged user "nobody" when the tests run as root (code 126 when
    // there is no such user or the switch fails).
    bool unprivileged = false;
    // Natively: NAME=VALUE settings added to the child's environment.
    std::vector<std::string> environment;
    // The tool to run; empty: the one under test.
    std::string tool;
    // Standard input in two parts: once the tool has read all of input, between runs in the test
    // process, then later follows and the stream ends. The tool reads its answers a byte at a
    // time, so half a passphrase holds it at that question: for a moment inside a command.
    std::function<void()> between;
    std::string later;
    // Natively: run in the test process the first time the tool stops itself (the fault
    // library's HUSHPAD_STOP_FSYNC or HUSHPAD_STOP_RENAME); the tool is then continued, at that
    // stop and any later one, instead of killed.
    std::function<void()> onstop;
};

// Runs the tool with no terminal or console (so it can never prompt the person running the
// tests) and returns its exit code and what it wrote. code is 127 when it could not be started;
// a tool still running after a minute is killed (code 137, "timed out" in err), so that a hang
// fails its test instead of the whole run.
CliResult runcli(const CliRun& run);
// The common case: args, and text for standard input.
CliResult runcli(std::vector<std::string> args, const std::string& input = "");

// Path of the hushpad-cli under test, as this platform names it.
std::string toolpath();
// A path as the tool under test sees it (a Linux path becomes Z:\... under wine).
std::string platformpath(const std::string& linuxpath);

// A fresh, empty folder HUSHPAD_BUILD/testdata/cli/<suite>.<test> for the running test.
std::string testfolder();
// folder joined with name.
std::string inside(const std::string& folder, const std::string& name);

std::string readbytes(const std::string& path);
void writebytes(const std::string& path, const std::string& bytes);
bool exists(const std::string& path);
void makefolder(const std::string& path);
void copyfile(const std::string& from, const std::string& to);
// Names of the save's temporary files (Hushpad-XXXX.tmp, .hushpad-cli-XXXXXXXX.tmp) left in
// folder.
std::vector<std::string> leftovers(const std::string& folder);

// The stand-in for Hushpad.exe: size bytes that start like an executable and are the same in
// every run.
std::string fakeprogram(uint32_t size = 24576);

// Lines for --passphrase-fd: each answer followed by a line break.
std::string lines(const std::vector<std::string>& answers);

// Writes a carrier made with the container at path: program bytes, then the note sealed under
// passphrasebytes (the exact bytes the key is made from, zero byte included) with these header
// fields.
void sealcarrier(const std::string& path, const std::string& program, const std::string& text,
                 const std::string& passphrasebytes, bool readonly = false, bool maximized = false,
                 uint32_t width = 0, uint32_t height = 0);

// True when the carrier's note verifies under the key made from passphrasebytes.
bool opens(const std::string& carrier, const std::string& passphrasebytes);
// The passphrase bytes for an ASCII or code-page text: the text and its zero byte.
std::string keybytes(const std::string& text);

// The tool's output of a stored note text: CR LF as LF natively, unchanged on Windows.
std::string asoutput(const std::string& crlftext);

// The note text a carrier holds, unsealed in-process under passphrasebytes; empty when it does
// not open.
std::string unseal(const std::string& carrier, const std::string& passphrasebytes);

// A test with a fresh folder holding a stand-in program, and the tool's commands as a script
// would call them: passphrases on standard input (--passphrase-fd 0), the text from a file.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override;

    std::string path(const std::string& name) const { return inside(folder, name); }
    // write CARRIER -i <text in a file> --passphrase-fd 0, with answers as input lines.
    CliResult write(const std::string& carrier, const std::string& text,
                    const std::vector<std::string>& answers, std::vector<std::string> extra = {});
    // read CARRIER --passphrase-fd 0 [extra...]
    CliResult read(const std::string& carrier, const std::string& passphrase,
                   std::vector<std::string> extra = {});
    CliResult passwd(const std::string& carrier, const std::vector<std::string>& answers);

    std::string folder;
    std::string program;  // folder/Hushpad.exe: the stand-in program bytes
    std::string programbytes;
};

// A PE image as a resource compiler and linker lay one out, with a resource section holding a
// version resource of these strings (name, value) and a code section of filler whose raw data
// ends where the file does, at size bytes: a stand-in for a Hushpad program that the tool judges
// by its headers and version resource as it judges the real one.
std::string versionedprogram(const std::vector<std::pair<std::string, std::string>>& strings,
                             uint32_t size = 24576);
// The Hushpad program of the carrier tests: the Hushpad.exe this build made (HUSHPAD_EXE) when
// there is one (under wine), otherwise versionedprogram with Hushpad's names and this build's version.
std::string hushpadprogram();
// Sets the PE CheckSum of image as the build does for the shipped program (CheckSumMappedFile's
// sum), so that it is whole.
void setpechecksum(std::string& image);
// program with the first character of its FileVersion and ProductVersion texts (in the version
// resource) replaced by digit: the same program under another version.
std::string withversion(const std::string& program, char digit);
// SHA-256 of bytes in lower-case hex, from the container's own implementation.
std::string sha256hex(const std::string& bytes);
