// What killed runs leave behind goes at the next start of the carrier: the temporaries of saves
// cut short beside it (each a whole sealed copy of the note, under the passphrase it had then)
// and the temporary copies nobody runs any more; what a running Hushpad still uses, and files
// that only look alike, stay.
#include <gtest/gtest.h>

#include <windows.h>

#include <iostream>
#include <string>

#include "driver.h"
#include "uitest.h"
#include "../../ui/resource.h"

using namespace uitest;

namespace {

const char kpassphrase[] = "leftover";

// The copies go beside the carrier (portable mode), where the test can count them too.
class Leftovers : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(driver::writefile(folder + "Hushpad.portable", ""));
    }
    int temporaries() { return driver::countfiles(folder, "Hushpad-*.tmp"); }
    int copies() { return driver::countfiles(folder, "Hushpad-*.exe"); }
};

// A note long enough that a save takes a while to write and verify.
std::string longnote() {
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i) + " of a note that takes a while to save\n";
    return text;
}

// Regression: a save killed midway left its Hushpad-XXXX.tmp, and a killed session its copy,
// and nothing ever removed them.
TEST_F(Leftovers, KilledSavesAndSessionsLeaveNothingAfterTheNextStart) {
    ASSERT_TRUE(makenote(Note{longnote()}, kpassphrase));
    const int kills = 8;
    int leftover = 0;
    for (int i = 0; i < kills; ++i) {
        SCOPED_TRACE("kill " + std::to_string(i));
        Session session;
        ASSERT_TRUE(uitest::opencarrier(session, carrier, kpassphrase));
        type(session.editor, "x");
        choose(session.main, IDM_SAVE);
        // From right at the start of the save (it takes a few tens of milliseconds here) to
        // well into its verification.
        Sleep(static_cast<DWORD>(5 * i));
        session.process.kill();
        DWORD code = 0;
        session.process.wait(driver::kwait, code);
        leftover += temporaries();
    }
    // As a save killed in the middle leaves one; planted too, so the test never depends on
    // where the kills fell.
    ASSERT_TRUE(CopyFileA(carrier.c_str(), (folder + "Hushpad-1A2B.tmp").c_str(), FALSE));
    // Names that only look like a temporary are the user's.
    ASSERT_TRUE(driver::writefile(folder + "Hushpad-notes.tmp", "mine"));
    ASSERT_TRUE(driver::writefile(folder + "~1A2B", "mine"));
    // A save of another window in this folder is running on this one: its mark keeps it.
    HANDLE mark = CreateMutexA(nullptr, FALSE, "Local\\Hushpad-save-HUSHPAD-7777.TMP");
    ASSERT_TRUE(mark);
    ASSERT_TRUE(driver::writefile(folder + "Hushpad-7777.tmp", "in use"));
    std::cout << "leftover temporaries after " << kills << " killed saves: " << leftover
              << "; copies of killed sessions: " << copies() << "\n";
    EXPECT_GE(copies(), 1) << "the last killed session left its copy";

    // Another carrier of the same folder: its start sweeps the folder.
    ASSERT_TRUE(opennote(Note{"fresh"}, kpassphrase, "other.exe"));
    EXPECT_EQ(copies(), 1) << "only the running session's own copy";
    EXPECT_EQ(temporaries(), 2) << "only the user's file and the one in use";
    EXPECT_TRUE(driver::fileexists(folder + "Hushpad-notes.tmp"));
    EXPECT_TRUE(driver::fileexists(folder + "Hushpad-7777.tmp"));
    EXPECT_TRUE(driver::fileexists(folder + "~1A2B"));
    CloseHandle(mark);
    ASSERT_TRUE(driver::close(run.main));
    DWORD code = 1;
    ASSERT_TRUE(run.process.wait(driver::kwait, code));
    EXPECT_TRUE(eventually([&] { return copies() == 0; }));
}

// A copy another session still runs is never taken, nor the copy a start has marked while it
// is making it.
TEST_F(Leftovers, CopiesInUseStay) {
    ASSERT_TRUE(opennote(Note{"first"}, kpassphrase));
    std::string running = imagepath(run);
    ASSERT_TRUE(CopyFileA(exe.c_str(), (folder + "Hushpad-0BCD.exe").c_str(), FALSE));
    HANDLE mark = CreateMutexA(nullptr, FALSE, "Local\\Hushpad-copy-HUSHPAD-0BCD.EXE");
    ASSERT_TRUE(mark);
    ASSERT_TRUE(makenote(Note{"second"}, kpassphrase, "other.exe"));
    Session second;
    ASSERT_TRUE(uitest::opencarrier(second, carrier, kpassphrase));
    EXPECT_TRUE(driver::fileexists(running));
    EXPECT_TRUE(driver::fileexists(folder + "Hushpad-0BCD.exe"));
    CloseHandle(mark);
    for (Session* session : {&second, &run}) {
        ASSERT_TRUE(driver::close(session->main));
        DWORD code = 1;
        ASSERT_TRUE(session->process.wait(driver::kwait, code));
    }
}

}  // namespace
