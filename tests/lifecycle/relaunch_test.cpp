// The edit cycle between real processes: a carrier hands over to a bare temporary copy, the copy
// edits the carrier and, when its window closes, has the carrier erase it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "carriers.h"
#include "driver.h"
#include "programs.h"
#include "resource.h"

namespace {

using programs::Ending;

constexpr int kfilenamefield = 0x47C;  // the file name of the save dialog

// The copy that appeared in folder since before; empty unless exactly one did.
std::string newcopy(const std::string& folder, const std::set<std::string>& before) {
    std::set<std::string> now = programs::copiesin(folder);
    std::set<std::string> added;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                        std::inserter(added, added.end()));
    return added.size() == 1 ? folder + *added.begin() : "";
}

// A carrier of the program under test in a folder whose name has blanks (the switch quotes it).
class Relaunch : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A parameterised test's name holds a slash.
        for (char& c : name)
            if (c == '/') c = '-';
        folder = driver::freshfolder("relaunch-" + name);
        ASSERT_FALSE(folder.empty());
        // An unquoted command line through "my notes" would start this decoy instead (the
        // system tries each blank as the end of the program's name), and it cannot run.
        ASSERT_TRUE(driver::writefile(folder + "my.exe", "not a program"));
        folder += "my notes\\";
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        carrier = folder + "secret note.exe";
        ASSERT_TRUE(driver::writefile(
            carrier, carriers::carrierbytes(programs::programbytes(),
                                            carriers::sealed("pw", "hello from the note"))));
    }
    // Starts the carrier, which must end at once with 0 and leave one new copy in where.
    void handover(const std::string& where) {
        std::set<std::string> before = programs::copiesin(where);
        driver::Process process;
        ASSERT_TRUE(programs::start(process, carrier, ""));
        Ending ending = programs::finish(process);
        ASSERT_TRUE(ending.ended);
        EXPECT_EQ(ending.code, 0u);
        EXPECT_TRUE(ending.boxes.empty());
        EXPECT_FALSE(ending.mainwindow) << "the carrier itself never shows a window";
        copy = newcopy(where, before);
        ASSERT_FALSE(copy.empty()) << "one temporary copy in " << where;
        std::string bytes;
        ASSERT_TRUE(driver::readfile(copy, bytes));
        EXPECT_TRUE(bytes == programs::programbytes()) << "the copy is the bare program";
    }
    // Answers the copy's prompt, checks what it shows, lets edit work the main window, closes it
    // and waits for the copy's end.
    void editandclose(const std::function<void(HWND main)>& edit = [](HWND) {}) {
        DWORD owner = 0;
        ASSERT_TRUE(programs::answerprompt(0, "pw", &owner));
        EXPECT_EQ(_stricmp(driver::imagepath(owner).c_str(), copy.c_str()), 0)
            << "the prompt comes from the copy: " << driver::imagepath(owner);
        editor.attach(owner);
        HWND main = programs::waitmain(owner);
        ASSERT_TRUE(main);
        std::string title = driver::text(main);
        EXPECT_NE(title.find(carrier), std::string::npos)
            << "the title names the carrier: " << title;
        HWND text = FindWindowExA(main, nullptr, "RichEdit20W", nullptr);
        EXPECT_EQ(driver::text(text), "hello from the note");
        edit(main);
        driver::close(main);
        Ending ending = programs::finish(editor);
        ASSERT_TRUE(ending.ended);
        EXPECT_EQ(ending.code, 0u);
        EXPECT_TRUE(ending.boxes.empty());
    }
    // The carrier started for the hand-back deletes the copy, retrying while it still ends.
    bool copyerased() {
        DWORD start = GetTickCount();
        while (driver::fileexists(copy)) {
            if (GetTickCount() - start > driver::kwait) return false;
            Sleep(50);
        }
        return true;
    }
    void TearDown() override {
        editor.kill();
        if (!copy.empty()) DeleteFileA(copy.c_str());
    }

    std::string folder;
    std::string carrier;
    std::string copy;
    driver::Process editor;
};

TEST_F(Relaunch, EditCycleErasesTheCopyAtTheEnd) {
    handover(programs::tempdir());
    editandclose();
    EXPECT_TRUE(copyerased());
    carriers::Opened opened = carriers::openfile(carrier, "pw");
    EXPECT_TRUE(opened.opens) << "the carrier itself is untouched";
}

// In portable mode the copy is made beside the carrier and erased from there. The marker may be
// a file or a folder: only its name counts.
TEST_F(Relaunch, PortableMarkerPutsTheCopyBesideTheCarrier) {
    std::string marker = folder + "Hushpad.portable";
    for (bool asfolder : {false, true}) {
        SCOPED_TRACE(asfolder ? "marker folder" : "marker file");
        ASSERT_TRUE(asfolder ? CreateDirectoryA(marker.c_str(), nullptr) != 0
                             : driver::writefile(marker, ""));
        std::set<std::string> intemp = programs::copiesin(programs::tempdir());
        handover(folder);
        editandclose();
        EXPECT_TRUE(copyerased());
        EXPECT_EQ(programs::copiesin(programs::tempdir()), intemp)
            << "nothing in the temporary folder";
        if (asfolder) {
            RemoveDirectoryA(marker.c_str());
        } else {
            DeleteFileA(marker.c_str());
        }
    }
}

// Save As to another carrier during the edit: the new file holds the note, and the hand-back
// still goes to the carrier that started the copy, which erases it.
TEST_F(Relaunch, SaveAsElsewhereStillHandsBackToTheCarrier) {
    handover(programs::tempdir());
    std::string other = folder + "other note.exe";
    editandclose([&](HWND main) {
        ASSERT_TRUE(driver::command(main, IDM_SAVEAS));
        driver::WindowQuery query;
        query.classname = "#32770";
        query.processid = editor.id();
        HWND dialog = driver::waitwindow(query);
        ASSERT_TRUE(dialog && GetDlgItem(dialog, kfilenamefield)) << "the save dialog";
        ASSERT_TRUE(driver::setitemtext(dialog, kfilenamefield, other));
        ASSERT_TRUE(driver::click(dialog, IDOK));
        DWORD start = GetTickCount();
        while (!carriers::openfile(other, "pw").opens && GetTickCount() - start < driver::kwait)
            Sleep(50);
    });
    carriers::Opened opened = carriers::openfile(other, "pw");
    EXPECT_TRUE(opened.opens);
    EXPECT_EQ(opened.text, "hello from the note");
    EXPECT_TRUE(copyerased());
}

// How a copy can end without ever opening a window: Cancel at the prompt, or a note that cannot
// be loaded (the trailer data's magic broken, or a header whose text is longer than its padded
// payload, which no passphrase can open).
struct NoWindowCase {
    const char* name;
    size_t damageat;  // byte of the trailer data to change (0: none, the prompt is cancelled)
    uint32_t value;   // the little-endian word put there
    DWORD code;
    std::vector<std::string> boxes;
};

const NoWindowCase nowindowcases[] = {
    {"CancelAtThePrompt", 0, 0, 0, {}},
    {"NoteOfAnotherMagic", 1, 0x4D4D4D4D, programs::kfailed, {"載入檔案錯誤!"}},
    {"TextBeyondThePadding", 60, 0x7FFFFFF0, programs::kfailed, {"載入檔案錯誤!"}},
};

class CopyWithoutWindow : public Relaunch, public ::testing::WithParamInterface<NoWindowCase> {};

// Regression: a copy that ended before its window (Cancel, a damaged note) never handed back,
// so every such start left its Hushpad-XXXX.exe in the temporary folder.
TEST_P(CopyWithoutWindow, StillHasTheCarrierEraseIt) {
    const NoWindowCase& c = GetParam();
    if (c.damageat) {
        std::string bytes;
        ASSERT_TRUE(driver::readfile(carrier, bytes));
        carriers::putu32(bytes, programs::programbytes().size() + c.damageat, c.value);
        ASSERT_TRUE(driver::writefile(carrier, bytes));
    }
    handover(programs::tempdir());
    DWORD owner = 0;
    if (c.damageat) {
        // The copy it started.
        driver::WindowQuery query;
        query.classname = "#32770";
        HWND box = driver::waitwindow(query);
        ASSERT_TRUE(box) << "the copy's message";
        owner = driver::windowprocess(box);
    } else {
        ASSERT_TRUE(programs::answerprompt(0, "", &owner, true));
    }
    editor.attach(owner);
    Ending ending = programs::finish(editor);
    ASSERT_TRUE(ending.ended);
    EXPECT_EQ(ending.code, c.code);
    EXPECT_EQ(ending.boxes, c.boxes);
    EXPECT_FALSE(ending.mainwindow);
    EXPECT_TRUE(copyerased()) << copy;
}

INSTANTIATE_TEST_SUITE_P(Endings, CopyWithoutWindow, testing::ValuesIn(nowindowcases),
                         [](const testing::TestParamInfo<NoWindowCase>& info) {
                             return std::string(info.param.name);
                         });

// A carrier whose own end header is damaged, or whose trailer leaves too short a program part
// to be a program, cannot hand over; it says so and ends, and makes no copy. Regression: a
// trailer that left a 100-byte program part was copied and started, and nothing at all showed.
TEST_F(Relaunch, DamagedCarrierEndsWithAMessage) {
    const struct {
        const char* name;
        uint32_t programpart;  // what the end header leaves before the trailer (0: the whole file)
    } cases[] = {{"end header reaching past the start", 0}, {"a 100-byte program part", 100}};
    std::string sound;
    ASSERT_TRUE(driver::readfile(carrier, sound));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = sound;
        uint32_t length = c.programpart == 0
                              ? static_cast<uint32_t>(bytes.size())
                              : static_cast<uint32_t>(bytes.size() - 8 - c.programpart);
        carriers::putu32(bytes, bytes.size() - 4, length);
        ASSERT_TRUE(driver::writefile(carrier, bytes));
        std::set<std::string> before = programs::copiesin(programs::tempdir());
        Ending ending = programs::run(carrier, "");
        ASSERT_TRUE(ending.ended);
        EXPECT_EQ(ending.code, programs::kfailed);
        EXPECT_EQ(ending.boxes, std::vector<std::string>{"程式檔案已損毀!"});
        EXPECT_EQ(programs::copiesin(programs::tempdir()), before);
    }
}

}  // namespace
