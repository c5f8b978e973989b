// Carriers for the lifecycle tests, built and read byte by byte beside the program's own code,
// so that a fault in the save or load path cannot hide behind the same fault in the check.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plaintext.h"
#include "sealednote.h"

namespace carriers {

// Offsets in the note header, and the end header's size.
constexpr size_t kpaddedlength = 56;
constexpr size_t ktextlength = 60;
constexpr size_t kflags = 64;
constexpr size_t kendheader = 8;

Plaintext plain(const std::string& bytes);
// What the passphrase dialogs hand over for a typed passphrase: its bytes and one zero byte.
Plaintext passphrase(const std::string& typed);

// The trailer data (note header and payload) of text sealed under typed.
std::vector<unsigned char> sealed(const std::string& typed, const std::string& text,
                                  uint32_t flags = 0);
// program followed by trailer data and the end header giving its length.
std::string carrierbytes(const std::string& program, const std::vector<unsigned char>& data);
uint32_t getu32(const std::string& bytes, size_t at);
void putu32(std::string& bytes, size_t at, uint32_t value);

// What a reader finds in carrier bytes.
struct Opened {
    bool trailer = false;  // an end header whose length fits the file
    uint32_t offset = 0;   // where the trailer data starts (the program's length)
    bool parsed = false;   // the trailer data is a note
    bool opens = false;    // the passphrase opens it
    std::string text;
    uint32_t flags = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};
Opened open(const std::string& bytes, const std::string& typed);
// The same for a file; trailer false when it cannot be read.
Opened openfile(const std::string& path, const std::string& typed);

// Runs action on a worker thread while this thread answers every message box of the process
// with OK; returns their texts in order. For code under test that reports through showerror.
std::vector<std::string> answeringboxes(const std::function<void()>& action);

}  // namespace carriers

namespace carriers {

// The fixture of the tests that run the program's own code in this process: a fresh folder
// named room and the test, holding program.exe, a copy of the real program that stands in for
// the running one (startupstate.selfpath names it, so saves copy exactly those bytes).
class StandIn : public ::testing::Test {
protected:
    explicit StandIn(const char* room) : room(room) {}
    // Fails the test before its body runs when the folder or the copy cannot be made.
    void SetUp() override;

    const char* room;
    std::string folder;
    std::string program;
    std::string programbytes;
};

}  // namespace carriers
