// File → Open (Ctrl+O) on the real Hushpad.exe: a carrier starts as its own process, as a
// double-click would, and opens in a second window after its own prompt while the first window
// stays as it was; anything that is not a whole Hushpad program with a note behind it is refused
// with a message and never run.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <string>

#include "../common/pechecksum.h"
#include "uitest.h"
#include "../../ui/resource.h"
#include "version.h"

using namespace uitest;

namespace {

const char kprefix[] = "Hushpad version " HUSHPAD_VERSION ": ";
const char kpassphrase[] = "open me";
const char knotacarrier[] = "這個檔案不是 Hushpad 筆記，未執行。";
const char knotaprogram[] =
    "這個檔案不是 Hushpad 筆記，未執行。\n文字檔案請用「檔案」→「輸入文字...」讀入。";
const char kdamaged[] = "這個 Hushpad 筆記已損毀，未執行。";
const char knotedamaged[] = "這個 Hushpad 檔案中的筆記已損毀，未執行。";

uint32_t u32at(const std::string& b, size_t at) {
    return static_cast<uint32_t>(
        static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
        static_cast<unsigned char>(b[at + 2]) << 16 |
        static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}

void putu32at(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (8 * i));
}

// A carrier of exe whose trailer data has the little-endian word value at offset at (of the
// note header: 0 the magic, 60 the text length).
bool damagednote(const std::string& exe, const std::string& path, size_t at, uint32_t value) {
    std::string program, bytes;
    if (!makecarrier(exe, path, kpassphrase, Note{"damaged"}) || !driver::readfile(exe, program) ||
        !driver::readfile(path, bytes))
        return false;
    putu32at(bytes, program.size() + at, value);
    return driver::writefile(path, bytes);
}

// Whether a process runs the program file name (the last part of its path, any case).
bool running(const std::string& name) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32First(snapshot, &entry); more && !found;
         more = Process32Next(snapshot, &entry))
        found = lstrcmpiA(entry.szExeFile, name.c_str()) == 0;
    CloseHandle(snapshot);
    return found;
}

// A program of the system that is not Hushpad and shows a window when it runs: Wine's Notepad
// (a copy of it still starts as Notepad under Wine).
std::string foreignprogram() {
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    return std::string(system) + "\\notepad.exe";
}

// The first size - cut bytes of from as to.
bool writeprefix(const std::string& from, const std::string& to, size_t cut) {
    std::string bytes;
    return driver::readfile(from, bytes) && bytes.size() > cut &&
           driver::writefile(to, bytes.substr(0, bytes.size() - cut));
}

struct RefusedCase {
    const char* name;
    const char* file;  // made in the test's folder
    // Makes path from the test's copy of Hushpad.exe.
    bool (*make)(const std::string& exe, const std::string& path);
    const char* message;
};

const RefusedCase refusedcases[] = {
    {"textfile", "words.txt",
     [](const std::string&, const std::string& path) {
         return driver::writefile(path, "plain words\r\n");
     },
     knotaprogram},
    {"textnamedexe", "words.exe",
     [](const std::string&, const std::string& path) {
         return driver::writefile(path, "plain words\r\n");
     },
     knotaprogram},
    {"barehushpad", "bare.exe",
     [](const std::string& exe, const std::string& path) {
         return CopyFileA(exe.c_str(), path.c_str(), FALSE) != 0;
     },
     knotacarrier},
    {"otherprogram", "other.exe",
     [](const std::string&, const std::string& path) {
         return CopyFileA(foreignprogram().c_str(), path.c_str(), FALSE) != 0;
     },
     knotacarrier},
    // A note sealed behind a program that is not Hushpad's is no carrier either.
    {"otherprogramwithnote", "disguised.exe",
     [](const std::string&, const std::string& path) {
         return makecarrier(foreignprogram(), path, kpassphrase, Note{"hidden"});
     },
     knotacarrier},
    // Hushpad's version resource, but its last section cut short: the system would not load it.
    {"cutshort", "cut.exe",
     [](const std::string& exe, const std::string& path) {
         return writeprefix(exe, path + ".part", 4096) &&
                makecarrier(path + ".part", path, kpassphrase, Note{"cut"});
     },
     kdamaged},
    // A whole program, but the note behind it can never be a note. Regression: started, it
    // only showed "載入檔案錯誤!" from a process of its own.
    {"notanote", "magic.exe",
     [](const std::string& exe, const std::string& path) {
         return damagednote(exe, path, 0, 0x4D4D4D4D);
     },
     knotedamaged},
    {"textbeyondpadding", "beyond.exe",
     [](const std::string& exe, const std::string& path) {
         return damagednote(exe, path, 60, 0xFFFFFFF0u);
     },
     knotedamaged},
};

class OpenRefuses : public UiTestWithParam<RefusedCase> {};
using OpenCommand = UiTest;

}  // namespace

TEST_F(OpenCommand, CtrlOStartsTheCarrierInASecondWindowAndTheFirstStays) {
    ASSERT_TRUE(makenote(Note{u8"另一份筆記 other note"}, kpassphrase, "other.exe"));
    ASSERT_TRUE(startnew());
    typetext(run.main, L"draft");
    std::string first = std::string("*") + kprefix + "<新文件>";
    ASSERT_TRUE(waittitle(run.main, first));
    presskey(run.main, 'O', {VK_CONTROL});
    ASSERT_TRUE(answerfiledialog(run.id(), carrier));
    // No save question: the first window keeps its note.
    DWORD copy = 0;
    ASSERT_TRUE(answerpassphrase(0, kpassphrase, &copy));
    Session second;
    ASSERT_TRUE(second.process.attach(copy));
    EXPECT_NE(run.id(), copy);
    second.main = waitmain(copy);
    ASSERT_TRUE(second.main);
    EXPECT_EQ(cp950(u8"另一份筆記 other note"), editortext(editorof(second.main)));
    EXPECT_TRUE(waittitle(second.main, kprefix + carrier)) << title(second.main);
    // The carrier handed over to a temporary copy of its own, as after a double-click.
    EXPECT_NE(std::string::npos, driver::imagepath(copy).find("Hushpad-"))
        << driver::imagepath(copy);
    EXPECT_TRUE(run.process.running());
    EXPECT_EQ(first, title(run.main));
    EXPECT_EQ("draft", editortext(run.editor));
}

TEST_F(OpenCommand, CancelledDialogStartsNothing) {
    ASSERT_TRUE(startnew());
    choose(run.main, IDM_OPEN);
    ASSERT_TRUE(cancelfiledialog(run.id()));
    settle(run.main);
    EXPECT_TRUE(nobox(run.id()));
    EXPECT_FALSE(waitprompt(0, 1000));
}

TEST_P(OpenRefuses, WithAMessageAndRunsNothing) {
    const RefusedCase& c = GetParam();
    std::string path = folder + c.file;
    ASSERT_TRUE(c.make(exe, path));
    ASSERT_TRUE(startnew());
    presskey(run.main, 'O', {VK_CONTROL});
    ASSERT_TRUE(answerfiledialog(run.id(), path));
    std::string seen;
    EXPECT_TRUE(expectbox(run.id(), c.message, IDOK, &seen)) << utf8(seen);
    // Anything started would have been started before the message.
    EXPECT_FALSE(running(c.file));
    EXPECT_FALSE(waitprompt(0, 1000));
    driver::WindowQuery other;
    other.classname = "Notepad";
    EXPECT_FALSE(driver::findwindow(other));
    EXPECT_EQ(run.main, waitmain(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Files, OpenRefuses, testing::ValuesIn(refusedcases),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                             return info.param.name;
                         });

namespace {

// Regression: Open started a Hushpad program with a section zeroed (9 of 9; two crashed at once):
// the whole-program check compared sizes only. Each section zeroed in turn is refused now.
TEST_F(OpenCommand, RefusesACarrierWithASectionZeroed) {
    std::string program;
    ASSERT_TRUE(driver::readfile(exe, program));
    uint32_t pe = u32at(program, 0x3C);
    uint32_t count = u32at(program, pe + 6) & 0xFFFF;
    uint32_t table = pe + 24 + (u32at(program, pe + 20) & 0xFFFF);
    ASSERT_TRUE(startnew());
    int zeroed = 0;
    for (uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE("section " + std::to_string(i));
        uint32_t size = u32at(program, table + 40 * i + 16);
        uint32_t at = u32at(program, table + 40 * i + 20);
        if (size == 0 || at + size > program.size()) continue;
        std::string bytes = program;
        // Nothing to zero, or the checksum cannot tell (see checksumtells).
        if (!checksumtells(bytes.substr(at, size))) continue;
        bytes.replace(at, size, std::string(size, '\0'));
        ++zeroed;
        std::string part = folder + "zeroed.part";
        std::string name = "zeroed" + std::to_string(i) + ".exe";
        ASSERT_TRUE(driver::writefile(part, bytes));
        ASSERT_TRUE(makecarrier(part, folder + name, kpassphrase, Note{"zeroed"}));
        presskey(run.main, 'O', {VK_CONTROL});
        ASSERT_TRUE(answerfiledialog(run.id(), folder + name));
        // Without its resources the program no longer names itself Hushpad's.
        bool resources = program.compare(table + 40 * i, 6, ".rsrc\0", 6) == 0;
        std::string seen;
        EXPECT_TRUE(expectbox(run.id(), resources ? knotacarrier : kdamaged, IDOK, &seen))
            << utf8(seen);
        EXPECT_FALSE(running(name));
        EXPECT_FALSE(waitprompt(0, 500));
        settle(run.main);
    }
    EXPECT_GE(zeroed, 3) << "the program's sections";
}

// Carriers of the builds before the checksum was set have 0 there, and must still open.
TEST_F(OpenCommand, StartsACarrierOfAnEarlierBuildWithoutAChecksum) {
    std::string program;
    ASSERT_TRUE(driver::readfile(exe, program));
    uint32_t pe = u32at(program, 0x3C);
    putu32at(program, pe + 24 + 64, 0);  // the optional header's CheckSum
    std::string part = folder + "earlier.part";
    ASSERT_TRUE(driver::writefile(part, program));
    ASSERT_TRUE(makecarrier(part, folder + "earlier.exe", kpassphrase, Note{"from before"}));
    ASSERT_TRUE(startnew());
    presskey(run.main, 'O', {VK_CONTROL});
    ASSERT_TRUE(answerfiledialog(run.id(), folder + "earlier.exe"));
    DWORD copy = 0;
    ASSERT_TRUE(answerpassphrase(0, kpassphrase, &copy)) << "not started";
    Session second;
    ASSERT_TRUE(second.process.attach(copy));
    second.main = waitmain(copy);
    ASSERT_TRUE(second.main);
    EXPECT_EQ("from before", editortext(editorof(second.main)));
}

}  // namespace
