// The keys a Notepad user reaches for, pressed on the real Hushpad.exe through the input queue:
// Select All from the Edit menu by its mnemonic, Redo by both of its keys, the context menu by
// the keyboard's keys for it, and the rich-edit control's own Ctrl shortcuts, which open nothing
// and change nothing.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <string>

#include "uitest.h"

using namespace uitest;

namespace {

LRESULT sendto(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wparam, lparam, SMTO_NORMAL, driver::kwait, &result);
    return static_cast<LRESULT>(result);
}

// Keys arrive through the input queue, after any message sent meanwhile: poll for their effect.
bool waittext(HWND editor, const std::string& expected) {
    DWORD begin = GetTickCount();
    while (editortext(editor) != expected) {
        if (GetTickCount() - begin > driver::kwait) return false;
        Sleep(20);
    }
    return true;
}

bool waitselection(HWND editor, DWORD start, DWORD end) {
    DWORD begin = GetTickCount();
    for (;;) {
        DWORD from = 0, to = 0;
        selection(editor, from, to);
        if (from == start && to == end) return true;
        if (GetTickCount() - begin > driver::kwait) return false;
        Sleep(20);
    }
}

struct ShortcutCase {
    const char* name;
    WORD key;
    bool shift;
};

// Wine's control opens its "Style dump" box on Ctrl+W (behind the main window, which then looks
// frozen) and runs an internal check on Ctrl+Q. The rest are Windows' documented rich-edit keys
// (alignment, line spacing, character formats, capitals, bullets, font size), which do nothing
// visible under Wine: there they only show that the text and title stay. Ctrl+I is left out: it
// also makes the Tab character, which the control types as Tab would.
const ShortcutCase shortcuts[] = {
    {"CtrlW", 'W', false},         {"CtrlQ", 'Q', false},      {"CtrlE", 'E', false},
    {"CtrlR", 'R', false},         {"CtrlL", 'L', false},      {"CtrlJ", 'J', false},
    {"Ctrl1", '1', false},         {"Ctrl2", '2', false},      {"Ctrl5", '5', false},
    {"CtrlB", 'B', false},         {"CtrlU", 'U', false},
    {"CtrlShiftA", 'A', true},     {"CtrlShiftL", 'L', true},  {"CtrlShiftW", 'W', true},
    {"CtrlShiftGreater", VK_OEM_PERIOD, true}, {"CtrlShiftLess", VK_OEM_COMMA, true},
};

struct RedoCase {
    const char* name;
    WORD key;
    bool shift;
};

class RedoKeys : public UiTestWithParam<RedoCase> {};
using ControlShortcuts = UiTest;
using EditMenuKeys = UiTest;

}  // namespace

// Regression: Ctrl+W opened the control's debugging box and the window seemed to hang.
TEST_F(ControlShortcuts, OpenNoWindowAndLeaveTheNoteAsItWas) {
    ASSERT_TRUE(startnew());
    typetext(run.main, L"kept");
    ASSERT_TRUE(waittext(run.editor, "kept"));
    std::string before = title(run.main);
    driver::WindowQuery other;
    other.processid = run.id();
    other.except = run.main;
    for (const ShortcutCase& c : shortcuts) {
        SCOPED_TRACE(c.name);
        sendto(run.editor, EM_SETSEL, 1, 3);
        if (c.shift)
            presskey(run.main, c.key, {VK_CONTROL, VK_SHIFT});
        else
            presskey(run.main, c.key, {VK_CONTROL});
        HWND opened = driver::waitwindow(other, 1000);
        EXPECT_FALSE(opened) << driver::text(opened);
        if (opened) driver::close(opened);
        settle(run.main);
        EXPECT_EQ("kept", editortext(run.editor));
        EXPECT_EQ(before, title(run.main));
    }
    // Still the user's: the next key types.
    sendto(run.editor, EM_SETSEL, 4, 4);
    typetext(run.main, L"!");
    EXPECT_TRUE(waittext(run.editor, "kept!"));
}

// 全選 is an item of the Edit menu: Alt+E opens the menu, its mnemonic A chooses it.
TEST_F(EditMenuKeys, SelectAllByItsMnemonic) {
    ASSERT_TRUE(startnew());
    typetext(run.main, L"select all of it");
    ASSERT_TRUE(waittext(run.editor, "select all of it"));
    sendto(run.editor, EM_SETSEL, 3, 3);
    presskey(run.main, 'E', {VK_MENU});
    ASSERT_TRUE(waitpopupmenu());
    driver::sendkeys('A');
    // The whole text and the final paragraph mark behind it, as Select All takes it.
    EXPECT_TRUE(waitselection(run.editor, 0, 17));
}

TEST_P(RedoKeys, BringBackWhatUndoTook) {
    ASSERT_TRUE(startnew());
    typetext(run.main, L"again");
    ASSERT_TRUE(waittext(run.editor, "again"));
    presskey(run.main, 'Z', {VK_CONTROL});
    ASSERT_TRUE(waittext(run.editor, ""));
    if (GetParam().shift)
        presskey(run.main, GetParam().key, {VK_CONTROL, VK_SHIFT});
    else
        presskey(run.main, GetParam().key, {VK_CONTROL});
    EXPECT_TRUE(waittext(run.editor, "again"));
}

INSTANTIATE_TEST_SUITE_P(Keys, RedoKeys,
                         testing::Values(RedoCase{"CtrlY", 'Y', false},
                                         RedoCase{"CtrlShiftZ", 'Z', true}),
                         [](const testing::TestParamInfo<RedoCase>& info) {
                             return info.param.name;
                         });

namespace {

enum class MenuRoad { shiftf10, apps, message };

struct ContextMenuCase {
    const char* name;
    MenuRoad road;
};

class ContextMenuKeys : public UiTestWithParam<ContextMenuCase> {};

}  // namespace

// Regression: Shift+F10 and the Apps key opened nothing (Wine's control hands them on, and the
// system opens no menu for them).
TEST_P(ContextMenuKeys, OpenTheContextMenuAtTheCaret) {
    ASSERT_TRUE(startnew());
    type(run.editor, "one\ntwo\nthree");
    ASSERT_TRUE(waittext(run.editor, "one\r\ntwo\r\nthree"));
    switch (GetParam().road) {
    case MenuRoad::shiftf10:
        presskey(run.main, VK_F10, {VK_SHIFT});
        break;
    case MenuRoad::apps:
        presskey(run.main, VK_APPS);
        break;
    case MenuRoad::message:
        // What the system sends for the keyboard's menu: no point.
        PostMessageA(run.editor, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(run.editor), -1);
        break;
    }
    HWND popup = waitpopupmenu();
    ASSERT_TRUE(popup) << "no context menu";
    // Below the caret's row, the third: past the top of the editor by more than a row.
    RECT menu{}, editor{};
    GetWindowRect(popup, &menu);
    GetWindowRect(run.editor, &editor);
    EXPECT_GE(menu.left, editor.left);
    EXPECT_LT(menu.left, editor.right);
    EXPECT_GT(menu.top, editor.top + 20);
    EXPECT_LT(menu.top, editor.bottom);
    closemenus(run.main);
    EXPECT_TRUE(waittext(run.editor, "one\r\ntwo\r\nthree"));
    // The key's release opened nothing else: the next key types.
    typetext(run.main, L"!");
    EXPECT_TRUE(waittext(run.editor, "one\r\ntwo\r\nthree!"));
}

INSTANTIATE_TEST_SUITE_P(Roads, ContextMenuKeys,
                         testing::Values(ContextMenuCase{"ShiftF10", MenuRoad::shiftf10},
                                         ContextMenuCase{"AppsKey", MenuRoad::apps},
                                         ContextMenuCase{"ContextMenuMessage", MenuRoad::message}),
                         [](const testing::TestParamInfo<ContextMenuCase>& info) {
                             return info.param.name;
                         });
