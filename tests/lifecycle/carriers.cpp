// Carrier bytes for the tests: sealing through SealedNote, the framing written out by hand.
#include "carriers.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "bytes.h"
#include "driver.h"
#include "startup.h"

namespace carriers {

Plaintext plain(const std::string& bytes) {
    Plaintext out;
    out.append(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return out;
}

Plaintext passphrase(const std::string& typed) {
    Plaintext out = plain(typed);
    out.append("", 1);
    return out;
}

std::vector<unsigned char> sealed(const std::string& typed, const std::string& text,
                                  uint32_t flags) {
    SealedNote note;
    note.setkey(passphrase(typed));
    note.settext(plain(text));
    note.setreadonly(flags & SealedNote::flagreadonly);
    note.setmaximized(flags & SealedNote::flagmaximized);
    std::vector<unsigned char> data;
    note.serialize(data);
    return data;
}

// Does no bounds check of its own: the caller must make sure that four bytes exist from at onward.
uint32_t getu32(const std::string& bytes, size_t at) {
    return dec32le(reinterpret_cast<const unsigned char*>(bytes.data()) + at);
}

void putu32(std::string& bytes, size_t at, uint32_t value) {
    enc32le(reinterpret_cast<unsigned char*>(&bytes[at]), value);
}

std::string carrierbytes(const std::string& program, const std::vector<unsigned char>& data) {
    std::string out = program;
    out.append(data.begin(), data.end());
    // Appends the end header as eight zero bytes first, because putu32 overwrites bytes in place
    // and cannot lengthen the string. With a 100-byte program and 70 bytes of data, out is 178
    // bytes long, the marker goes to 170 and the length to 174.
    out.append(kendheader, '\0');
    putu32(out, out.size() - 8, 0xDEADBEEF);
    putu32(out, out.size() - 4, static_cast<uint32_t>(data.size()));
    return out;
}

Opened open(const std::string& bytes, const std::string& typed) {
    Opened result;
    // The size test has to come first: on fewer than eight bytes the subtraction would wrap and
    // getu32 would read out of range.
    if (bytes.size() < kendheader || getu32(bytes, bytes.size() - 8) != 0xDEADBEEF) return result;
    uint32_t length = getu32(bytes, bytes.size() - 4);
    // Subtracting on the file's side keeps a huge stored length from wrapping a sum. In 178 bytes
    // a length of 70 gives offset 100; a length of 170 still passes, with offset 0 and no program
    // part.
    if (length > bytes.size() - kendheader) return result;
    result.trailer = true;
    result.offset = static_cast<uint32_t>(bytes.size() - kendheader - length);
    std::vector<unsigned char> data(bytes.begin() + result.offset, bytes.end() - kendheader);
    SealedNote note;
    result.parsed = note.parse(data);
    if (!result.parsed) return result;
    // Flags and size are taken before the key is tried, so they are filled in even when the
    // passphrase is wrong.
    result.flags = note.flags();
    result.width = note.width();
    result.height = note.height();
    note.setkey(passphrase(typed));
    Plaintext text;
    result.opens = note.checkkey() && note.gettext(text);
    if (result.opens) result.text.assign(reinterpret_cast<const char*>(text.data()), text.size());
    return result;
}

Opened openfile(const std::string& path, const std::string& typed) {
    std::string bytes;
    if (!driver::readfile(path, bytes)) return Opened();
    return open(bytes, typed);
}

std::vector<std::string> answeringboxes(const std::function<void()>& action) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        action();
        done = true;
    });
    std::vector<std::string> texts;
    while (!done) {
        // The short timeout lets the loop look at done again about every 50 ms when no box
        // appears.
        HWND box = driver::waitmessagebox(GetCurrentProcessId(), 50);
        if (!box) continue;
        texts.push_back(driver::messagetext(box));
        driver::click(box, IDOK);
        // Without this wait the next round could find the closing box again and record its text
        // twice.
        driver::waitgone(box);
    }
    worker.join();
    return texts;
}

}  // namespace carriers

namespace carriers {

void StandIn::SetUp() {
    const char* test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    folder = driver::freshfolder(std::string(room) + test);
    ASSERT_FALSE(folder.empty());
    std::string exe = driver::hushpadexe();
    ASSERT_FALSE(exe.empty()) << "HUSHPAD_EXE names the program under test";
    program = folder + "program.exe";
    ASSERT_TRUE(CopyFileA(exe.c_str(), program.c_str(), FALSE));
    ASSERT_TRUE(driver::readfile(program, programbytes));
    // This state lives outside the fixture, so each test must point it at its own copy.
    startupstate.selfpath = program;
}

}  // namespace carriers
