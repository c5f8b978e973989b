// The command line of the real Hushpad.exe: the two switches, how they are recognised, and the
// erase switch's refusal to delete anything but a temporary copy of the program.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "carriers.h"
#include "driver.h"
#include "programs.h"

namespace {

using programs::Ending;
using programs::kfailed;

class Switches : public ::testing::Test {
protected:
    void SetUp() override {
        folder = programs::folderwithprogram(
            std::string("switches-") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name(),
            program);
        ASSERT_FALSE(folder.empty());
    }
    std::string folder;
    std::string program;
};

TEST_F(Switches, EndWithoutAWindowWhenTheyCannotBeCarriedOut) {
    static const struct {
        const char* name;
        const char* arguments;  // %F stands for the test folder
        DWORD code;
        std::vector<std::string> boxes;
    } cases[] = {
        {"edit without colon", "-edit", kfailed, {"格式不正確的指令行參數!"}},
        {"erase without colon", "-erase", kfailed, {"格式不正確的指令行參數!"}},
        {"a later switch without colon",
         "plain -edit:\"%Fmissing.exe\" -Edit",
         kfailed,
         {"格式不正確的指令行參數!"}},
        {"edit of a missing carrier", "-edit:\"%Fmissing.exe\"", kfailed, {"載入檔案錯誤!"}},
        {"upper-case edit", "-EDIT:\"%Fmissing.exe\"", kfailed, {"載入檔案錯誤!"}},
        {"mixed-case edit", "-Edit:\"%Fmissing.exe\"", kfailed, {"載入檔案錯誤!"}},
        {"edit of a file without a trailer", "-edit:\"%FHushpad.exe\"", kfailed, {"載入檔案錯誤!"}},
        {"erase of a missing file", "-erase:\"%Fmissing.exe\"", kfailed, {}},
        {"upper-case erase of a missing file", "-ERASE:\"%Fmissing.exe\"", kfailed, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string arguments = c.arguments;
        for (size_t at; (at = arguments.find("%F")) != std::string::npos;)
            arguments.replace(at, 2, folder);
        Ending ending = programs::run(program, arguments);
        ASSERT_TRUE(ending.ended);
        EXPECT_EQ(ending.code, c.code);
        EXPECT_EQ(ending.boxes, c.boxes);
        EXPECT_FALSE(ending.mainwindow);
    }
}

// Only an argument that begins with a switch name is a switch: a plain path through a folder
// called to-erase is ignored, and a carrier in such a folder opens and stays.
TEST_F(Switches, SwitchNamesInsidePathsAreNotSwitches) {
    std::string inside = folder + "to-erase\\";
    ASSERT_TRUE(CreateDirectoryA(inside.c_str(), nullptr));
    std::string carrier = inside + "note-erase.exe";
    ASSERT_TRUE(driver::writefile(
        carrier, carriers::carrierbytes(programs::programbytes(), carriers::sealed("pw", "t"))));

    driver::Process plain;
    ASSERT_TRUE(programs::start(plain, program, driver::quote(carrier)));
    HWND main = programs::waitmain(plain.id());
    ASSERT_TRUE(main) << "a run without switches opens a new document";
    driver::close(main);
    Ending ending = programs::finish(plain);
    EXPECT_EQ(ending.code, 0u);
    EXPECT_TRUE(ending.boxes.empty());
    EXPECT_TRUE(driver::fileexists(carrier));

    driver::Process edit;
    ASSERT_TRUE(programs::start(edit, program, "-edit:" + driver::quote(carrier)));
    ASSERT_TRUE(programs::answerprompt(edit.id(), "", nullptr, true));
    ending = programs::finish(edit);
    EXPECT_EQ(ending.code, 0u) << "Cancel at the prompt ends with 0";
    EXPECT_TRUE(driver::fileexists(carrier));
    EXPECT_TRUE(driver::fileexists(program)) << "a run started by hand is not a temporary copy";
}

// The erase switch deletes a temporary copy of this program: Hushpad-XXXX.exe, right inside the
// temporary folder, without a note. Anyone can pass it anything else, and then nothing is lost.
TEST_F(Switches, EraseLeavesAloneWhatIsNotATemporaryCopy) {
    std::string temp = programs::tempdir();
    std::string bare = programs::programbytes();
    std::string carrier = carriers::carrierbytes(bare, carriers::sealed("pw", "t"));
    std::string nested = temp + "hushpad-switches\\";
    CreateDirectoryA(nested.c_str(), nullptr);
    static const struct {
        const char* name;
        const char* where;  // "temp", "nested" (a folder inside temp) or "test" (the test folder)
        const char* file;
        bool carrier;
        bool folder;
    } cases[] = {
        {"a carrier under a copy's name", "temp", "Hushpad-7E01.exe", true, false},
        {"another name in the temporary folder", "temp", "Hushpad-switches.exe", false, false},
        {"five digits", "temp", "Hushpad-7E012.exe", false, false},
        {"not hex", "temp", "Hushpad-7G01.exe", false, false},
        {"another extension", "temp", "Hushpad-7E01.tmp", false, false},
        {"a folder under a copy's name", "temp", "Hushpad-7E02.exe", false, true},
        {"a copy's name below the temporary folder", "nested", "Hushpad-7E03.exe", false, false},
        {"a copy's name outside the temporary folder", "test", "Hushpad-7E04.exe", false, false},
        {"the program itself", "test", "Hushpad.exe", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string where = std::string(c.where) == "temp"     ? temp
                            : std::string(c.where) == "nested" ? nested
                                                               : folder;
        std::string path = where + c.file;
        if (c.folder) {
            ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
        } else if (path != program) {
            ASSERT_TRUE(driver::writefile(path, c.carrier ? carrier : bare));
        }
        Ending ending = programs::run(program, "-erase:" + driver::quote(path));
        EXPECT_TRUE(ending.ended);
        EXPECT_EQ(ending.code, kfailed);
        EXPECT_TRUE(ending.boxes.empty());
        EXPECT_TRUE(driver::fileexists(path));
        if (c.folder) {
            RemoveDirectoryA(path.c_str());
        } else if (path != program) {
            DeleteFileA(path.c_str());
        }
    }
    RemoveDirectoryA(nested.c_str());
}

// A copy's process is still ending when the carrier tries to delete it, so deletion is retried
// for about three seconds. Wine, like Windows, refuses to delete a file held open without delete
// sharing, which stands in here for the mapped image of the ending copy.
TEST_F(Switches, EraseRetriesWhileTheCopyIsInUse) {
    std::string copy = programs::tempdir() + "Hushpad-7E05.exe";
    ASSERT_TRUE(driver::writefile(copy, programs::programbytes()));
    static const struct {
        const char* name;
        DWORD hold;  // ms the copy stays in use; 0: for good
        DWORD code;
        std::vector<std::string> boxes;
    } cases[] = {
        {"released after a second", 1000, 0, {}},
        {"never released", 0, kfailed, {"清除暫存檔案錯誤!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(driver::fileexists(copy) || driver::writefile(copy, programs::programbytes()));
        HANDLE inuse = CreateFileA(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(inuse, INVALID_HANDLE_VALUE);
        driver::Process erase;
        ASSERT_TRUE(programs::start(erase, program, "-erase:" + driver::quote(copy)));
        if (c.hold) {
            Sleep(c.hold);
            CloseHandle(inuse);
        }
        Ending ending = programs::finish(erase);
        if (!c.hold) CloseHandle(inuse);
        EXPECT_TRUE(ending.ended);
        EXPECT_EQ(ending.code, c.code);
        EXPECT_EQ(ending.boxes, c.boxes);
        EXPECT_EQ(driver::fileexists(copy), c.code != 0);
    }
    DeleteFileA(copy.c_str());
}

// Regression: a carrier under a copy's name that could not be read passed for note-free, and was
// deleted once its holder let go during the retries.
TEST_F(Switches, EraseLeavesAloneACarrierItCannotRead) {
    std::string path = programs::tempdir() + "Hushpad-7E06.exe";
    ASSERT_TRUE(driver::writefile(
        path, carriers::carrierbytes(programs::programbytes(), carriers::sealed("pw", "t"))));
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    driver::Process erase;
    ASSERT_TRUE(programs::start(erase, program, "-erase:" + driver::quote(path)));
    Sleep(1000);
    CloseHandle(held);
    Ending ending = programs::finish(erase);
    EXPECT_TRUE(ending.ended);
    EXPECT_EQ(ending.code, kfailed);
    EXPECT_TRUE(ending.boxes.empty());
    EXPECT_TRUE(driver::fileexists(path));
    DeleteFileA(path.c_str());
}

}  // namespace
