// One window per carrier: a carrier started again while a window of the session edits it, by
// whatever spelling of its path, brings that window (or its passphrase prompt) to the front and
// makes no second temporary copy; a window that closed or was killed never blocks the next start,
// and another file with the same bytes is another note with a window of its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "driver.h"
#include "uitest.h"
#include "../../ui/resource.h"

using namespace uitest;

namespace {

const char kpassphrase[] = "twice";
const char* const ktext = u8"只開一個視窗";

// The copies go beside the carrier (portable mode), where the test can count them.
class OneWindow : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(driver::writefile(folder + "Hushpad.portable", ""));
    }
    int copies() { return driver::countfiles(folder, "Hushpad-*.exe"); }
    // Starts the carrier by commandline (from folder as the working folder, for relative
    // spellings), which must end by itself with 0.
    void startagain(const std::string& commandline) {
        char previous[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, previous);
        SetCurrentDirectoryA(folder.c_str());
        driver::Process second;
        bool started = second.start(commandline);
        SetCurrentDirectoryA(previous);
        ASSERT_TRUE(started) << commandline;
        DWORD code = 1;
        ASSERT_TRUE(second.wait(driver::kwait, code)) << "the second start did not end";
        EXPECT_EQ(0u, code);
    }
    void closeandwait(Session& session) {
        ASSERT_TRUE(driver::close(session.main));
        DWORD code = 1;
        ASSERT_TRUE(session.process.wait(driver::kwait, code));
    }
};

// Polls until window is the foreground window and not minimised.
bool waitforeground(HWND window) {
    DWORD begin = GetTickCount();
    while (GetForegroundWindow() != window || IsIconic(window)) {
        if (GetTickCount() - begin > driver::kwait) return false;
        Sleep(20);
    }
    return true;
}

struct Spelling {
    const char* name;
    // The command line that starts the carrier folder + "Long Note Name.exe" another way; run
    // from folder. Empty when the spelling cannot be made here.
    std::string (*commandline)(const std::string& folder, const std::string& carrier);
};

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

const Spelling spellings[] = {
    {"SamePath",
     [](const std::string&, const std::string& carrier) { return driver::quote(carrier); }},
    {"OtherCase",
     [](const std::string&, const std::string& carrier) { return driver::quote(upper(carrier)); }},
    // Wine makes up a short name for a long one, as Windows does on a volume that keeps them.
    {"ShortName",
     [](const std::string&, const std::string& carrier) {
         char shortname[MAX_PATH] = {};
         DWORD n = GetShortPathNameA(carrier.c_str(), shortname, MAX_PATH);
         return n && n < MAX_PATH && carrier != shortname ? std::string(shortname) : std::string();
     }},
    {"Relative",
     [](const std::string&, const std::string&) { return driver::quote(".\\Long Note Name.exe"); }},
    {"ThroughParent",
     [](const std::string& folder, const std::string&) {
         return driver::quote(folder + "sub\\..\\Long Note Name.exe");
     }},
    // Another name of the same file: the identity is the file's, not its name's.
    {"HardLink",
     [](const std::string& folder, const std::string& carrier) {
         std::string link = folder + "link.exe";
         return CreateHardLinkA(link.c_str(), carrier.c_str(), nullptr) ? driver::quote(link)
                                                                        : std::string();
     }},
};

class SecondStart : public OneWindow, public ::testing::WithParamInterface<Spelling> {};

TEST_P(SecondStart, BringsTheOpenWindowForwardAndMakesNoCopy) {
    const Spelling& spelling = GetParam();
    ASSERT_TRUE(CreateDirectoryA((folder + "sub").c_str(), nullptr));
    ASSERT_TRUE(opennote(Note{ktext}, kpassphrase, "Long Note Name.exe"));
    ASSERT_EQ(1, copies());
    std::string commandline = spelling.commandline(folder, carrier);
    ASSERT_FALSE(commandline.empty()) << "this spelling cannot be made here";
    // Out of sight, so that only the second start can bring it back.
    ShowWindow(run.main, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(run.main));

    startagain(commandline);
    EXPECT_EQ(1, copies()) << "no second temporary copy";
    EXPECT_FALSE(waitprompt(0, 1000)) << "no second prompt";
    // Wine 8 lets any process set the foreground window, so this holds here even without the
    // right the user's start gives the carrier on Windows.
    EXPECT_TRUE(waitforeground(run.main));
    EXPECT_EQ(cp950(ktext), editortext(run.editor));
    driver::WindowQuery others;
    others.classname = kmainclass;
    others.except = run.main;
    EXPECT_FALSE(driver::findwindow(others)) << "a second window";

    std::string copy = imagepath(run);
    closeandwait(run);
    EXPECT_TRUE(waitfilegone(copy)) << copy;
    EXPECT_EQ(0, copies());
}

INSTANTIATE_TEST_SUITE_P(Spellings, SecondStart, testing::ValuesIn(spellings),
                         [](const testing::TestParamInfo<Spelling>& info) {
                             return std::string(info.param.name);
                         });

// While the first start still asks for the passphrase, the second brings the prompt forward; the
// note then opens once, in one window.
TEST_F(OneWindow, SecondStartDuringThePromptBringsThePromptForward) {
    ASSERT_TRUE(makenote(Note{ktext}, kpassphrase));
    driver::Process first;
    ASSERT_TRUE(first.start(driver::quote(carrier)));
    HWND prompt = waitprompt(0);
    ASSERT_TRUE(prompt);
    DWORD copy = driver::windowprocess(prompt);
    ASSERT_EQ(1, copies());
    // Another program in front of it.
    Session other;
    ASSERT_TRUE(start(other, exe));
    ASSERT_TRUE(driver::tofront(other.main));

    startagain(driver::quote(carrier));
    EXPECT_EQ(1, copies());
    EXPECT_TRUE(waitforeground(prompt)) << "Wine 8: any process may set the foreground";
    ASSERT_TRUE(answerpassphrase(copy, kpassphrase));
    ASSERT_TRUE(run.process.attach(copy));
    run.main = waitmain(copy);
    ASSERT_TRUE(run.main);
    EXPECT_FALSE(waitprompt(0, 1000)) << "no second prompt";
    closeandwait(run);
}

// Two starts at once (a double-click that comes twice): the later one waits for the copy the
// earlier one makes, so there is one copy and one prompt.
TEST_F(OneWindow, TwoStartsAtOnceMakeOneCopy) {
    ASSERT_TRUE(makenote(Note{ktext}, kpassphrase));
    driver::Process first, second;
    ASSERT_TRUE(first.start(driver::quote(carrier)));
    ASSERT_TRUE(second.start(driver::quote(carrier)));
    DWORD code = 1;
    ASSERT_TRUE(first.wait(driver::kwait, code));
    EXPECT_EQ(0u, code);
    ASSERT_TRUE(second.wait(driver::kwait, code));
    EXPECT_EQ(0u, code);
    EXPECT_EQ(1, copies());
    HWND prompt = waitprompt(0);
    ASSERT_TRUE(prompt);
    driver::WindowQuery another;
    another.classname = "#32770";
    another.except = prompt;
    EXPECT_FALSE(driver::waitwindow(another, 1000)) << "a second prompt";
    DWORD copy = driver::windowprocess(prompt);
    ASSERT_TRUE(run.process.attach(copy));
    ASSERT_TRUE(answerpassphrase(copy, kpassphrase));
    run.main = waitmain(copy);
    ASSERT_TRUE(run.main);
    closeandwait(run);
}

// How the first window ends: the ordinary close with its hand-back, or killed (a crash), which
// leaves its copy behind (until the next start removes it) but must not leave the carrier
// marked as open.
struct Ending {
    const char* name;
    bool killed;
    int copiesleft;  // after the first window's end
};

const Ending endings[] = {
    {"Closed", false, 0},
    {"Killed", true, 1},
};

class EndedWindow : public OneWindow, public ::testing::WithParamInterface<Ending> {};

// The fault this catches: a record of the open window that outlived it, so that every later
// start would bring forward nothing and open no note.
TEST_P(EndedWindow, NeverBlocksTheNextStart) {
    const Ending& ending = GetParam();
    ASSERT_TRUE(opennote(Note{ktext}, kpassphrase));
    std::string copy = imagepath(run);
    if (ending.killed) {
        run.process.kill();
    } else {
        closeandwait(run);
        ASSERT_TRUE(waitfilegone(copy));
    }
    EXPECT_EQ(ending.copiesleft, copies());

    Session again;
    ASSERT_TRUE(opencarrier(again, carrier, kpassphrase));
    EXPECT_NE(copy, imagepath(again));
    EXPECT_EQ(1, copies()) << "the killed window's copy is gone with this start";
    EXPECT_EQ(cp950(ktext), editortext(again.editor));
    std::string second = imagepath(again);
    closeandwait(again);
    EXPECT_TRUE(waitfilegone(second));
}

INSTANTIATE_TEST_SUITE_P(Endings, EndedWindow, testing::ValuesIn(endings),
                         [](const testing::TestParamInfo<Ending>& info) {
                             return std::string(info.param.name);
                         });

// The same bytes in another file are another note: its start opens a window of its own.
TEST_F(OneWindow, ACopyOfTheCarrierIsAnotherNote) {
    ASSERT_TRUE(opennote(Note{ktext}, kpassphrase));
    std::string copyofnote = folder + "copy of note.exe";
    ASSERT_TRUE(CopyFileA(carrier.c_str(), copyofnote.c_str(), TRUE));
    Session second;
    ASSERT_TRUE(opencarrier(second, copyofnote, kpassphrase));
    EXPECT_NE(run.main, second.main);
    EXPECT_EQ(2, copies());
    closeandwait(second);
    closeandwait(run);
}

// Regression: the save's replace gave the carrier a new file index and the record kept the old
// one, so after the first Save a second start opened a second window.
TEST_F(OneWindow, HoldsAfterEverySave) {
    ASSERT_TRUE(opennote(Note{ktext}, kpassphrase));
    for (int save = 1; save <= 2; ++save) {
        SCOPED_TRACE("after save " + std::to_string(save));
        SendMessageA(run.editor, EM_SETSEL, static_cast<WPARAM>(-1), -1);
        type(run.editor, "+");
        choose(run.main, IDM_SAVE);
        settle(run.main);
        ASSERT_TRUE(nobox(run.id()));
        startagain(driver::quote(carrier));
        EXPECT_EQ(1, copies()) << "no second temporary copy";
        EXPECT_FALSE(waitprompt(0, 1000)) << "no second prompt";
        EXPECT_TRUE(waitforeground(run.main));
    }
    closeandwait(run);
}

// Regression: a record found for a file was taken as proof that its window edits that file,
// though the window had saved its note as another file since (or, on ext4, the file was a new
// one that got a deleted carrier's inode), and the start was refused a window of its own.
TEST_F(OneWindow, AWindowThatEditsAnotherFileNowDoesNotTakeTheStart) {
    ASSERT_TRUE(opennote(Note{ktext}, kpassphrase));
    std::string first = carrier;
    std::string moved = folder + "moved.exe";
    choose(run.main, IDM_SAVEAS);
    ASSERT_TRUE(answerfiledialog(run.id(), moved));
    settle(run.main);
    ASSERT_TRUE(nobox(run.id()));

    Session second;
    ASSERT_TRUE(uitest::opencarrier(second, first, kpassphrase)) << "a window of its own";
    EXPECT_NE(second.main, run.main);
    EXPECT_EQ(cp950(ktext), editortext(second.editor));
    EXPECT_EQ(2, copies());
    // And the window that moved is still the one for its new file.
    startagain(driver::quote(moved));
    EXPECT_EQ(2, copies());
    EXPECT_TRUE(waitforeground(run.main));
    closeandwait(second);
    closeandwait(run);
}

}  // namespace
