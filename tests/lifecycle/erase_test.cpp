// The erase switch against files that only look like a temporary copy: names and folders that
// differ in a code page 950 trail byte, and symbolic links. The bait must survive every run.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "carriers.h"
#include "driver.h"
#include "programs.h"

namespace {

using programs::Ending;

// Waits for the end of every running process whose program file is called name; false when one
// outlives the timeout.
bool waitprocessesnamed(const char* name) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    std::vector<DWORD> ids;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (_stricmp(entry.szExeFile, name) == 0) ids.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    bool ended = true;
    for (DWORD id : ids) {
        driver::Process process;
        DWORD code;
        if (process.attach(id)) ended = process.wait(driver::kwait, code) && ended;
    }
    return ended;
}

// The test folder holds a program whose copies go to the system's temporary folder, and two
// folders whose names differ only in the trail byte of their first character: 乙q (A4 41 'q'),
// a portable program's own folder, and 兀q (A4 61 'q') beside it.
class Erase : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name =
            std::string("erase-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A link left by a failed run would keep the folder from being made afresh.
        programs::removeunfollowed(driver::windowspath(driver::env("HUSHPAD_BUILD")) +
                                   "\\testdata\\" + name);
        folder = programs::folderwithprogram(name, program);
        ASSERT_FALSE(folder.empty());
        portablefolder = folder + "乙q\\";
        otherfolder = folder + "兀q\\";
        ASSERT_TRUE(CreateDirectoryA(portablefolder.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(otherfolder.c_str(), nullptr));
        portable = portablefolder + "Hushpad.exe";
        ASSERT_TRUE(CopyFileA(program.c_str(), portable.c_str(), FALSE));
        ASSERT_TRUE(driver::writefile(portablefolder + "Hushpad.portable", ""));
    }
    // %T the system's temporary folder, %F the test folder, %P 乙q, %O 兀q.
    std::string expand(std::string text) const {
        const std::pair<const char*, std::string> places[] = {{"%T", programs::tempdir()},
                                                              {"%F", folder},
                                                              {"%P", portablefolder},
                                                              {"%O", otherfolder}};
        for (const auto& place : places)
            for (size_t at; (at = text.find(place.first)) != std::string::npos;)
                text.replace(at, 2, place.second);
        return text;
    }

    std::string folder;
    std::string program;
    std::string portablefolder;
    std::string otherfolder;
    std::string portable;
};

// Regression: a trail byte 0x5C (許 is B3 5C) split the name, and a case-blind byte compare
// folded the trail bytes 0x41 and 0x61 (乙 and 兀), so these lookalikes were deleted; under
// Wine, deleting through a symbolic link deleted the file it names. Each file is the bare
// program, so only its name, its folder or its being a link sets it apart from a copy.
TEST_F(Erase, OnlyTheCopyItselfIsErased) {
    static const struct {
        const char* name;
        bool portable;       // run the program in 乙q, whose own folder holds its copies
        const char* path;    // the file named by the erase switch
        const char* target;  // when set, path is made a symbolic link to this file
        bool erased;
    } cases[] = {
        {"a name behind a trail byte 0x5C", false, "%T許Hushpad-7E21.exe", nullptr, false},
        {"a folder that differs in a trail byte's case", true, "%OHushpad-7E22.exe", nullptr,
         false},
        {"the portable program's own copy", true, "%PHushpad-7E23.exe", nullptr, true},
        {"its own copy named in other case", true, "%Phushpad-7e2a.EXE", nullptr, true},
        {"a link to a user's program", true, "%PHushpad-7E24.exe", "%Fuser program.exe", false},
        {"a link to another copy", true, "%PHushpad-7E25.exe", "%PHushpad-7E26.exe", false},
        {"a link to the lookalike folder", true, "%PHushpad-7E27.exe", "%OHushpad-7E27.exe", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = expand(c.path);
        std::string target = c.target ? expand(c.target) : path;
        ASSERT_TRUE(driver::writefile(target, programs::programbytes()));
        // Links depend on Wine here: see makesymlink.
        if (c.target) {
            ASSERT_TRUE(programs::makesymlink(path, target)) << path;
        }
        Ending ending =
            programs::run(c.portable ? portable : program, "-erase:" + driver::quote(path));
        EXPECT_TRUE(ending.ended);
        EXPECT_EQ(ending.code, c.erased ? 0u : programs::kfailed);
        EXPECT_TRUE(ending.boxes.empty());
        EXPECT_EQ(driver::fileexists(target), !c.erased) << target;
        if (c.target) {
            // A link that is not a copy is not the program's to remove either.
            EXPECT_TRUE(driver::fileexists(path)) << "the link stays";
            programs::removeunfollowed(path);
        }
        DeleteFileA(target.c_str());
    }
}

// Regression: the hand-back of a program started by hand from 兀q with the edit switch had the
// portable carrier in 乙q delete that program, taking 兀q for its own folder.
TEST_F(Erase, HandBackSparesAProgramStartedByHandInALookalikeFolder) {
    std::string carrier = portablefolder + "note.exe";
    ASSERT_TRUE(driver::writefile(
        carrier, carriers::carrierbytes(programs::programbytes(), carriers::sealed("pw", "t"))));
    std::string byhand = otherfolder + "Hushpad-7E28.exe";
    ASSERT_TRUE(driver::writefile(byhand, programs::programbytes()));

    driver::Process edit;
    ASSERT_TRUE(programs::start(edit, byhand, "-edit:" + driver::quote(carrier)));
    ASSERT_TRUE(programs::answerprompt(edit.id(), "pw"));
    HWND main = programs::waitmain(edit.id());
    ASSERT_TRUE(main);
    driver::close(main);
    Ending ending = programs::finish(edit);
    ASSERT_TRUE(ending.ended);
    EXPECT_EQ(ending.code, 0u);
    EXPECT_TRUE(ending.boxes.empty());
    // The program has started the carrier with the erase switch before it ended.
    EXPECT_TRUE(waitprocessesnamed("note.exe"));
    EXPECT_TRUE(driver::fileexists(byhand));
    EXPECT_TRUE(carriers::openfile(carrier, "pw").opens);
}

}  // namespace
