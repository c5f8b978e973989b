// The keys a Notepad user presses without thinking, on a running Hushpad: F5 puts the time and
// date in the user's short formats in place of the selection, as one undoable step, and nothing
// on a read-only note; Ctrl+N is New and Ctrl+Shift+S is Save As.
#include <gtest/gtest.h>

#include <string>

#include "uitest.h"
#include "../../container/sealednote.h"
#include "../../lifecycle/document.h"
#include "../../ui/resource.h"
#include "version.h"

using namespace uitest;

namespace {

// "time date" as the program writes it, in this process's (the same user's) formats.
std::string stamp() {
    char time[64] = "", date[128] = "";
    GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, nullptr, nullptr, time, sizeof time);
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, sizeof date);
    return std::string(time) + " " + date;
}

bool waittext(HWND editor, const std::string& unlike) {
    DWORD begin = GetTickCount();
    while (editortext(editor) == unlike) {
        if (GetTickCount() - begin > driver::kwait) return false;
        Sleep(20);
    }
    return true;
}

using TimeDate = UiTest;
using FileKeys = UiTest;

TEST_F(TimeDate, F5ReplacesTheSelectionAndOneUndoTakesItBack) {
    ASSERT_TRUE(startnew());
    type(run.editor, "at: XX!");
    SendMessageA(run.editor, EM_SETSEL, 4, 6);
    // The minute may turn during the press: either side of it is right.
    std::string before = stamp();
    presskey(run.main, VK_F5);
    ASSERT_TRUE(waittext(run.editor, "at: XX!"));
    std::string after = stamp();
    std::string got = editortext(run.editor);
    EXPECT_TRUE(got == "at: " + before + "!" || got == "at: " + after + "!") << utf8(got);
    DWORD start = 0, end = 0;
    selection(run.editor, start, end);
    // The caret follows the stamp, before the "!"; positions are characters, not CP950 bytes.
    int characters = MultiByteToWideChar(CP_ACP, 0, got.c_str(), -1, nullptr, 0) - 1;
    EXPECT_EQ(static_cast<DWORD>(characters - 1), end);

    presskey(run.main, 'Z', {VK_CONTROL});
    ASSERT_TRUE(waittext(run.editor, got));
    EXPECT_EQ("at: XX!", editortext(run.editor));
}

// F5, and Shift+Delete, which Hushpad turns into Cut itself, leave a read-only note as it is.
TEST_F(TimeDate, NothingOnAReadOnlyNote) {
    ASSERT_TRUE(opennote(Note{u8"唯讀", SealedNote::flagreadonly}, "ro"));
    presskey(run.main, VK_F5);
    SendMessageA(run.editor, EM_SETSEL, 0, 1);
    presskey(run.main, VK_DELETE, {VK_SHIFT});
    settle(run.main);
    EXPECT_EQ(cp950(u8"唯讀"), editortext(run.editor));
}

TEST_F(FileKeys, CtrlNIsNew) {
    ASSERT_TRUE(startnew());
    type(run.editor, "draft");
    presskey(run.main, 'N', {VK_CONTROL});
    ASSERT_TRUE(expectbox(run.id(), "是否儲存修改?", IDNO));
    settle(run.main);
    EXPECT_EQ("", editortext(run.editor));
}

// A note with a carrier: Save would write there without a word, Save As asks where.
TEST_F(FileKeys, CtrlShiftSIsSaveAs) {
    ASSERT_TRUE(opennote(Note{u8"draft"}, "keys"));
    presskey(run.main, 'S', {VK_CONTROL, VK_SHIFT});
    std::string copy = folder + "copy.exe";
    ASSERT_TRUE(answerfiledialog(run.id(), copy));
    ASSERT_TRUE(waittitle(run.main, "Hushpad version " HUSHPAD_VERSION ": " + copy));
    Note note;
    ASSERT_TRUE(readnote(copy, "keys", note));
    EXPECT_EQ("draft", note.text);
}

// The keys show in the menus' texts, and 結束時清除剪貼簿 is a check mark, on until the user
// turns it off, grayed nowhere; Time/Date is grayed on a read-only note. In the test process,
// since Wine keeps menus private to their process.
TEST(EditMenu, ShowsTheKeysAndTheClipboardSwitch) {
    LocalWindow window;
    ASSERT_TRUE(window.main);
    const struct {
        int position;
        UINT id;
        const char* text;
    } items[] = {
        {0, IDM_NEW, "新增\tCTRL+N"},
        {0, IDM_OPEN, "開啟(&O)...\tCTRL+O"},
        {0, IDM_SAVEAS, "另存新檔(&A)\tCTRL+SHIFT+S"},
        {1, IDM_REDO, "恢復\tCTRL+Y"},
        {1, IDM_GOTO, "移至...\tCTRL+G"},
        {1, IDM_SELECTALL, "全選(&A)\tCTRL+A"},
        {1, IDM_TIMEDATE, "時間/日期\tF5"},
    };
    for (const auto& item : items) {
        HMENU popup = openmenubar(window.main, item.position);
        ASSERT_TRUE(popup);
        char text[64] = "";
        GetMenuStringA(popup, item.id, text, sizeof text, MF_BYCOMMAND);
        EXPECT_STREQ(item.text, text);
        closemenus(window.main);
    }
    for (bool on : {true, false}) {
        HMENU edit = openmenubar(window.main, 1);
        ASSERT_TRUE(edit);
        EXPECT_EQ(on, (GetMenuState(edit, IDM_CLEARCLIPBOARD, MF_BYCOMMAND) & MF_CHECKED) != 0);
        EXPECT_FALSE(grayed(edit, IDM_TIMEDATE));
        closemenus(window.main);
        choose(window.main, IDM_CLEARCLIPBOARD);
        settle(window.main);
    }
    // Back to the default for the other tests of the prefix.
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quorvel\\Hushpad", 0, KEY_SET_VALUE, &key) ==
        ERROR_SUCCESS) {
        RegDeleteValueA(key, "clearclipboard");
        RegCloseKey(key);
    }
}

void readonlynote(Document& document) {
    sealinto(document, u8"唯讀", "ro");
    document.note().setreadonly(true);
}

TEST(EditMenu, GraysTimeDateOnAReadOnlyNote) {
    LocalWindow window(readonlynote);
    ASSERT_TRUE(window.main);
    HMENU edit = openmenubar(window.main, 1);
    ASSERT_TRUE(edit);
    EXPECT_TRUE(grayed(edit, IDM_TIMEDATE));
    EXPECT_FALSE(grayed(edit, IDM_GOTO));
    closemenus(window.main);
}

}  // namespace
