// The idle lock on the real Hushpad.exe, its time set to a few seconds in the value the View menu
// writes: an unmodified note locks (the editor emptied, the passphrase prompt owned by the window)
// and opens again with its passphrase only; Cancel closes as a close does; a modified note, a note
// never saved and an open dialog hold the lock off, and input to the window keeps it away.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <string>

#include "../../container/sealednote.h"
#include "../../ui/fontsettings.h"
#include "../../ui/resource.h"
#include "driver.h"
#include "uitest.h"

using namespace uitest;

namespace {

const char kkey[] = "Software\\Quorvel\\Hushpad";
const wchar_t kvalue[] = L"idlelock";
const DWORD kseconds = 2;
// "Does not lock" is watched for this long: three lock times.
const DWORD knolock = 3 * kseconds * 1000;
const char kpassphrase[] = "lock me";
const char* const ktext = u8"第一行 secret\r\n第二行";

void clearlocksetting() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kkey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, kvalue);
    RegCloseKey(key);
}

LRESULT sendto(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wparam, lparam, SMTO_NORMAL, driver::kwait, &result);
    return static_cast<LRESULT>(result);
}

// Polls until the editor of main shows expected (CP950); false after the usual wait.
bool waittext(HWND main, const std::string& expected) {
    DWORD begin = GetTickCount();
    while (editortext(editorof(main)) != expected) {
        if (GetTickCount() - begin > driver::kwait) return false;
        Sleep(20);
    }
    return true;
}

// Every test starts with the lock at a few seconds and leaves no lock setting behind.
class IdleLock : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        storedword(kvalue, kseconds);
    }
    void TearDown() override { clearlocksetting(); }

    // Waits for the lock: the prompt, owned by the main window, over an empty editor.
    HWND expectlocked() {
        HWND prompt = waitprompt(run.id());
        EXPECT_TRUE(prompt) << "no passphrase prompt";
        if (!prompt) return nullptr;
        EXPECT_EQ(run.main, GetWindow(prompt, GW_OWNER));
        EXPECT_EQ(0, sendto(editorof(run.main), WM_GETTEXTLENGTH));
        return prompt;
    }
};

struct OpenCase {
    const char* name;
    uint32_t flags;
};

class LockOpens : public IdleLock, public ::testing::WithParamInterface<OpenCase> {};

}  // namespace

TEST_P(LockOpens, OnlyWithThePassphrase) {
    Note note;
    note.text = ktext;
    note.flags = GetParam().flags;
    ASSERT_TRUE(opennote(note, kpassphrase));
    std::string shown = cp950(ktext);
    ASSERT_EQ(shown, editortext(run.editor));
    std::string before = title(run.main);
    // A search left open goes with the lock: it would show the note's words.
    choose(run.main, IDM_FIND);
    driver::WindowQuery find;
    find.processid = run.id();
    find.control = kfindfield;
    HWND search = driver::waitwindow(find);
    ASSERT_TRUE(search);

    ASSERT_TRUE(expectlocked());
    EXPECT_TRUE(driver::waitgone(search));
    EXPECT_EQ(before, title(run.main));
    // Regression: a command under the prompt (here New, which drops the note) ran and cost the
    // note that the passphrase opens.
    choose(run.main, IDM_NEW);
    settle(run.main);
    EXPECT_EQ(before, title(run.main));

    // A wrong passphrase is refused as at the start, and the prompt asks again.
    ASSERT_TRUE(answerpassphrase(run.id(), "wrong"));
    ASSERT_TRUE(expectbox(run.id(), "無效密碼!"));
    ASSERT_TRUE(answerpassphrase(run.id(), kpassphrase));
    ASSERT_TRUE(waittext(run.main, shown));
    HWND editor = editorof(run.main);
    EXPECT_EQ(0, sendto(editor, EM_GETMODIFY));
    bool readonly = (note.flags & SealedNote::flagreadonly) != 0;
    EXPECT_EQ(readonly, (GetWindowLongA(editor, GWL_STYLE) & ES_READONLY) != 0);
    EXPECT_TRUE(IsWindowEnabled(editor));

    // And the lock comes back after the next idle time.
    ASSERT_TRUE(expectlocked());
    ASSERT_TRUE(answerpassphrase(run.id(), kpassphrase));
    EXPECT_TRUE(waittext(run.main, shown));
}

INSTANTIATE_TEST_SUITE_P(Notes, LockOpens,
                         ::testing::Values(OpenCase{"plain", 0},
                                           OpenCase{"readonly", SealedNote::flagreadonly}),
                         [](const ::testing::TestParamInfo<OpenCase>& info) {
                             return info.param.name;
                         });

TEST_F(IdleLock, CancelClosesAndLeavesTheCarrier) {
    ASSERT_TRUE(opennote(Note{ktext}, kpassphrase));
    std::string copy = imagepath(run);
    std::string stored;
    ASSERT_TRUE(driver::readfile(carrier, stored));
    HWND prompt = expectlocked();
    ASSERT_TRUE(prompt);
    ASSERT_TRUE(driver::click(prompt, IDC_PASSCANCEL));
    DWORD code = 1;
    ASSERT_TRUE(run.process.wait(driver::kwait, code));
    EXPECT_EQ(0u, code);
    // The carrier erased its temporary copy, as after any close.
    EXPECT_TRUE(waitfilegone(copy));
    std::string after;
    ASSERT_TRUE(driver::readfile(carrier, after));
    EXPECT_TRUE(stored == after) << "the carrier changed";
}

// Regression: a lock that came with unsaved changes would lose them.
TEST_F(IdleLock, ModifiedNoteWaitsForTheSave) {
    ASSERT_TRUE(opennote(Note{ktext}, kpassphrase));
    sendto(run.editor, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    presskey(run.main, 'X');
    std::string changed = cp950(ktext) + "x";
    ASSERT_TRUE(waittext(run.main, changed));
    EXPECT_FALSE(waitprompt(run.id(), knolock)) << "a modified note locked";
    EXPECT_EQ(changed, editortext(editorof(run.main)));

    presskey(run.main, 'S', {VK_CONTROL});
    ASSERT_TRUE(expectlocked());
    Note saved;
    ASSERT_TRUE(readnote(carrier, kpassphrase, saved));
    EXPECT_EQ(std::string(ktext) + "x", saved.text);
    ASSERT_TRUE(answerpassphrase(run.id(), kpassphrase));
    EXPECT_TRUE(waittext(run.main, changed));
}

// A new note has nothing sealed to open again until its first save; then it locks.
TEST_F(IdleLock, NewNoteLocksOnceSaved) {
    ASSERT_TRUE(startnew());
    EXPECT_FALSE(waitprompt(run.id(), knolock)) << "an empty new note locked";
    type(run.editor, "fresh");
    EXPECT_FALSE(waitprompt(run.id(), knolock)) << "an unsaved new note locked";
    presskey(run.main, 'S', {VK_CONTROL});
    ASSERT_TRUE(answerfiledialog(run.id(), folder + "fresh.exe"));
    ASSERT_TRUE(answernewpassphrase(run.id(), kpassphrase));
    ASSERT_TRUE(expectlocked());
    ASSERT_TRUE(answerpassphrase(run.id(), kpassphrase));
    EXPECT_TRUE(waittext(run.main, "fresh"));
}

// A dialog of the program holds the lock off; the time counts again from its close.
TEST_F(IdleLock, OpenDialogHoldsItOff) {
    ASSERT_TRUE(opennote(Note{ktext}, kpassphrase));
    choose(run.main, IDM_GOTO);
    driver::WindowQuery go;
    go.processid = run.id();
    go.control = IDC_GOTOLINE;
    HWND dialog = driver::waitwindow(go);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(waitprompt(run.id(), knolock)) << "locked under a dialog";
    ASSERT_TRUE(driver::click(dialog, IDCANCEL));
    ASSERT_TRUE(expectlocked());
    ASSERT_TRUE(answerpassphrase(run.id(), kpassphrase));
    EXPECT_TRUE(waittext(run.main, cp950(ktext)));
}

// Keys that change nothing still count as the user being there.
TEST_F(IdleLock, InputKeepsItAway) {
    // A longer time here, so that a slow moment between two presses is no lapse of the user.
    const DWORD seconds = 2 * kseconds;
    storedword(kvalue, seconds);
    ASSERT_TRUE(opennote(Note{ktext}, kpassphrase));
    DWORD begin = GetTickCount();
    while (GetTickCount() - begin < 2 * seconds * 1000) {
        presskey(run.main, VK_RIGHT);
        ASSERT_FALSE(waitprompt(run.id(), 200)) << "locked while keys were pressed";
    }
    ASSERT_TRUE(expectlocked());
    ASSERT_TRUE(answerpassphrase(run.id(), kpassphrase));
    EXPECT_TRUE(waittext(run.main, cp950(ktext)));
}

// The View menu's times are stored in seconds, and it marks the stored one (none for others).
TEST_F(IdleLock, MenuStoresSeconds) {
    ASSERT_TRUE(startnew());
    const struct {
        int command;
        DWORD seconds;
    } times[] = {{IDM_LOCK15, 900}, {IDM_LOCK60, 3600}, {IDM_LOCK5, 300}, {IDM_LOCKOFF, 0}};
    for (const auto& time : times) {
        choose(run.main, time.command);
        settle(run.main);
        EXPECT_EQ(time.seconds, storeddword(kvalue, 0xFFFF)) << time.command;
    }

    // In-process: Wine keeps menus private to their process.
    const struct {
        DWORD stored;
        int marked;  // 0: none
    } marks[] = {{900, IDM_LOCK15}, {0, IDM_LOCKOFF}, {7, 0}};
    for (const auto& mark : marks) {
        storedword(kvalue, mark.stored);
        LocalWindow window;
        ASSERT_TRUE(window.main);
        HMENU view = openmenubar(window.main, 2);
        ASSERT_TRUE(view);
        for (int id : {IDM_LOCKOFF, IDM_LOCK5, IDM_LOCK15, IDM_LOCK60})
            EXPECT_EQ(id == mark.marked, (GetMenuState(view, id, MF_BYCOMMAND) & MF_CHECKED) != 0)
                << mark.stored << " seconds, item " << id;
        closemenus(window.main);
    }
}

// A minimised window locks as well; the prompt is there once the window is restored.
TEST_F(IdleLock, MinimisedWindowLocksToo) {
    ASSERT_TRUE(opennote(Note{ktext}, kpassphrase));
    ShowWindow(run.main, SW_MINIMIZE);
    DWORD begin = GetTickCount();
    while (sendto(editorof(run.main), WM_GETTEXTLENGTH) != 0) {
        ASSERT_LT(GetTickCount() - begin, driver::kwait) << "no lock";
        Sleep(20);
    }
    ShowWindow(run.main, SW_RESTORE);
    ASSERT_TRUE(expectlocked());
    ASSERT_TRUE(answerpassphrase(run.id(), kpassphrase));
    EXPECT_TRUE(waittext(run.main, cp950(ktext)));
}
