// The Find and Replace dialogs beside the editor on a running Hushpad: F3, Shift+F3 and Ctrl+S
// pressed in them work as in the editor while their fields keep their own editing keys, and a
// dialog that covers the match it selects moves out of its way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uitest.h"
#include "../../ui/resource.h"

using namespace uitest;

namespace {

struct Dialog {
    const char* name;
    int command;
};
const Dialog kdialogs[] = {{"Find", IDM_FIND}, {"Replace", IDM_REPLACE}};

// The search dialog of process that holds the search field, other than except.
HWND waitsearch(DWORD process, HWND except = nullptr) {
    DWORD begin = GetTickCount();
    do {
        HWND dialog = driver::waitdialog(nullptr, process, 200);
        if (dialog && dialog != except && GetDlgItem(dialog, kfindfield)) return dialog;
    } while (GetTickCount() - begin < driver::kwait);
    return nullptr;
}

// The window with the keyboard focus in the thread of window.
HWND focusof(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

// Opens the dialog of command on main, with what as its search text, and gives its search field
// the keyboard focus, caret at the end.
HWND opensearch(Session& run, int command, const char* what) {
    choose(run.main, command);
    HWND dialog = waitsearch(run.id());
    if (!dialog || !driver::setitemtext(dialog, kfindfield, what)) return nullptr;
    if (!driver::tofront(dialog)) return nullptr;
    // Activation gives the focus back to the control that had it, the field, selecting its text.
    HWND field = GetDlgItem(dialog, kfindfield);
    DWORD begin = GetTickCount();
    while (focusof(dialog) != field) {
        if (GetTickCount() - begin > driver::kwait) return nullptr;
        Sleep(20);
    }
    settle(dialog);
    SendMessageW(field, EM_SETSEL, 0x7FFF, 0x7FFF);
    return dialog;
}

void setclipboard(const std::wstring& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SIZE_T size = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    memcpy(GlobalLock(block), text.c_str(), size);
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

std::wstring clipboardtext() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (auto units = static_cast<const wchar_t*>(GlobalLock(data))) text = units;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// Polls until editor's selection is [start, end); false after a while.
bool waitselection(HWND editor, DWORD start, DWORD end) {
    DWORD begin = GetTickCount();
    for (;;) {
        DWORD s = 0, e = 0;
        selection(editor, s, e);
        if (s == start && e == end) return true;
        if (GetTickCount() - begin > driver::kwait) return false;
        Sleep(20);
    }
}

struct Press {
    WORD key;
    WORD modifier;  // VK_CONTROL, VK_SHIFT; 0 for none
};

// Keys pressed in the search field of a dialog opened on "one two one two one" with the caret
// at 4 (a match of "one" at 0, 8 and 16), the field holding "one" and the clipboard "zz".
struct KeyCase {
    const char* name;
    std::vector<Press> presses;
    const char* field;         // the field afterwards
    DWORD selstart, selend;    // the editor's selection afterwards
    const wchar_t* clipboard;  // the clipboard afterwards
    bool focusinfield;         // the field still has the focus
    bool open;                 // the dialog is still open
};

const KeyCase keycases[] = {
    // Regression: the dialog took F3 and Shift+F3 and did nothing with them; and F3 searched
    // for the text of the last Find Next, not for what the field shows.
    {"F3FindsTheNextMatch", {{VK_F3, 0}}, "one", 8, 11, L"zz", true, true},
    {"F3TwiceWalksOn", {{VK_F3, 0}, {VK_F3, 0}}, "one", 16, 19, L"zz", true, true},
    {"ShiftF3FindsThePreviousMatch", {{VK_F3, VK_SHIFT}}, "one", 0, 3, L"zz", true, true},
    {"EnterIsTheDialogsFindNext", {{VK_RETURN, 0}}, "one", 8, 11, L"zz", true, true},
    {"CtrlVPastesIntoTheField", {{'V', VK_CONTROL}}, "onezz", 4, 4, L"zz", true, true},
    {"CtrlZUndoesInTheField",
     {{'V', VK_CONTROL}, {'Z', VK_CONTROL}},
     "one",
     4,
     4,
     L"zz",
     true,
     true},
    // Ctrl+A is also the main window's Select All, which must not take it.
    {"CtrlACtrlCCopyTheField",
     {{'A', VK_CONTROL}, {'C', VK_CONTROL}},
     "one",
     4,
     4,
     L"one",
     true,
     true},
    {"CtrlXCutsFromTheField", {{'A', VK_CONTROL}, {'X', VK_CONTROL}}, "", 4, 4, L"one", true, true},
    {"TabMovesInTheDialog", {{VK_TAB, 0}}, "one", 4, 4, L"zz", false, true},
    {"EscClosesTheDialog", {{VK_ESCAPE, 0}}, "one", 4, 4, L"zz", false, false},
};

class SearchDialogKeys : public UiTestWithParam<KeyCase> {};

TEST_P(SearchDialogKeys, ReachTheRightWindow) {
    const KeyCase& c = GetParam();
    ASSERT_TRUE(startnew());
    const char text[] = "one two one two one";
    type(run.editor, text);
    HWND dialog = nullptr;
    for (const Dialog& kind : kdialogs) {
        SCOPED_TRACE(kind.name);
        if (dialog && IsWindow(dialog)) {
            ASSERT_TRUE(driver::click(dialog, IDCANCEL));
            ASSERT_TRUE(driver::waitgone(dialog));
        }
        SendMessageW(run.editor, EM_SETSEL, 4, 4);
        setclipboard(L"zz");
        dialog = opensearch(run, kind.command, "one");
        ASSERT_TRUE(dialog);
        HWND field = GetDlgItem(dialog, kfindfield);
        ASSERT_EQ(field, focusof(dialog));
        for (const Press& press : c.presses) {
            if (press.modifier)
                driver::sendkeys(press.key, {press.modifier});
            else
                driver::sendkeys(press.key);
            settle(run.main);
        }
        EXPECT_TRUE(waitselection(run.editor, c.selstart, c.selend));
        EXPECT_EQ(text, editortext(run.editor));
        EXPECT_TRUE(nobox(run.id()));
        if (c.open) {
            EXPECT_EQ(c.field, driver::itemtext(dialog, kfindfield));
            HWND focus = focusof(dialog);
            EXPECT_EQ(c.focusinfield, focus == field);
            EXPECT_TRUE(focus && GetAncestor(focus, GA_ROOT) == dialog);
        } else {
            EXPECT_TRUE(driver::waitgone(dialog));
        }
        EXPECT_EQ(std::wstring(c.clipboard), clipboardtext());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchDialogKeys, testing::ValuesIn(keycases),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.name);
                         });

using SearchDialogSave = UiTest;

// Regression: Ctrl+S in the Find or Replace dialog did not save.
TEST_F(SearchDialogSave, CtrlSSavesTheNoteFromEitherDialog) {
    Note note;
    note.text = "saved";
    ASSERT_TRUE(opennote(note, "pw"));
    std::string expected = "saved";
    for (const Dialog& kind : kdialogs) {
        SCOPED_TRACE(kind.name);
        SendMessageW(run.editor, EM_SETSEL, static_cast<WPARAM>(-1), -1);
        type(run.editor, kind.name);
        expected += kind.name;
        HWND dialog = opensearch(run, kind.command, "saved");
        ASSERT_TRUE(dialog);
        driver::sendkeys('S', {VK_CONTROL});
        DWORD begin = GetTickCount();
        Note saved;
        while ((!readnote(carrier, "pw", saved) || saved.text != expected) &&
               GetTickCount() - begin < driver::kwait)
            Sleep(50);
        EXPECT_EQ(expected, saved.text);
        EXPECT_EQ(0, SendMessageW(run.editor, EM_GETMODIFY, 0, 0));
        EXPECT_EQ("saved", driver::itemtext(dialog, kfindfield));
        EXPECT_TRUE(IsWindowVisible(dialog));
        ASSERT_TRUE(driver::click(dialog, IDCANCEL));
        ASSERT_TRUE(driver::waitgone(dialog));
    }
}

// Where the dialog stands relative to the match before the step.
enum class Placement {
    overfrommostlyabove,  // covers the match's row with most of it above
    overfrommostlybelow,  // covers it with most of it below
    clear,                // far from it
};
enum class Expect { above, below, stays };

struct PlaceCase {
    const char* name;
    int command;  // IDM_FIND or IDM_REPLACE
    // Where the match's row lies: its top that far below the work area's top, or, when
    // negative, its bottom that far above the work area's bottom.
    int rowat;
    int matchline;  // the line of the text holding the one match
    Placement placement;
    Expect expect;
};

const PlaceCase placecases[] = {
    // Regression: the dialog stayed over the top lines, where the match was.
    {"OverAMatchWithMostOfItBelowGoesBelow", IDM_FIND, 300, 8, Placement::overfrommostlybelow,
     Expect::below},
    {"OverAMatchWithMostOfItAboveGoesAbove", IDM_FIND, 500, 12, Placement::overfrommostlyabove,
     Expect::above},
    {"NoRoomAboveGoesBelow", IDM_FIND, 30, 0, Placement::overfrommostlyabove, Expect::below},
    // The window runs off the bottom of the screen.
    {"NoRoomBelowGoesAbove", IDM_FIND, -30, 14, Placement::overfrommostlybelow, Expect::above},
    {"ClearOfTheMatchStaysPut", IDM_FIND, 300, 8, Placement::clear, Expect::stays},
    {"ReplaceDialogGoesBelowToo", IDM_REPLACE, 300, 8, Placement::overfrommostlybelow,
     Expect::below},
};

class SearchDialogPlace : public UiTestWithParam<PlaceCase> {};

// The screen point of character position of editor (EM_POSFROMCHAR in its edit-control form,
// which crosses processes).
POINT screenpoint(HWND editor, LONG position) {
    LRESULT packed = SendMessageW(editor, EM_POSFROMCHAR, static_cast<WPARAM>(position), 0);
    POINT point{static_cast<short>(LOWORD(packed)), static_cast<short>(HIWORD(packed))};
    ClientToScreen(editor, &point);
    return point;
}

// Depends on Wine at the prefix's 96 DPI: the test compares screen coordinates of its own with
// Hushpad's, and when the test program itself starts at another DPI (LogPixels 144) Wine shows
// it Hushpad's windows scaled by 96/144.
TEST_P(SearchDialogPlace, StepsOutOfTheWayOfTheMatch) {
    const PlaceCase& c = GetParam();
    ASSERT_TRUE(startnew());
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(run.main, nullptr, work.left + 200, work.top + 100, 600, 480, SWP_NOZORDER);
    std::string text;
    for (int line = 0; line < 16; ++line)
        text += line == c.matchline ? "a line with the target in it\n" : "an ordinary line\n";
    type(run.editor, text);
    SendMessageW(run.editor, EM_SETSEL, 0, 0);
    SendMessageW(run.editor, WM_VSCROLL, SB_TOP, 0);
    settle(run.main);
    const LONG start = static_cast<LONG>(text.find("target"));
    const LONG end = start + 6;
    const auto second = static_cast<LONG>(SendMessageW(run.editor, EM_LINEINDEX, 1, 0));
    const LONG row = screenpoint(run.editor, second).y - screenpoint(run.editor, 0).y;
    ASSERT_GT(row, 0);
    // The window moves the match's row to where the case wants it, whatever the font's size.
    LONG rowtop = c.rowat < 0 ? work.bottom + c.rowat - row : work.top + c.rowat;
    RECT outer{};
    GetWindowRect(run.main, &outer);
    SetWindowPos(run.main, nullptr, outer.left,
                 outer.top + rowtop - screenpoint(run.editor, start).y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    // The search must not scroll the text, so that the match stays where it is measured here.
    const POINT first = screenpoint(run.editor, start), after = screenpoint(run.editor, end);
    const POINT top = screenpoint(run.editor, 0);
    ASSERT_EQ(rowtop, first.y);
    RECT client{};
    GetClientRect(run.editor, &client);
    ASSERT_LT(first.y + row, top.y + client.bottom) << "the match is out of view";
    const RECT match{first.x, first.y, after.x, first.y + row};

    HWND dialog = opensearch(run, c.command, "target");
    ASSERT_TRUE(dialog);
    RECT own{};
    GetWindowRect(dialog, &own);
    const LONG height = own.bottom - own.top;
    POINT place{first.x - 20, 0};
    switch (c.placement) {
    case Placement::overfrommostlybelow:
        place.y = first.y - 10;
        break;
    case Placement::overfrommostlyabove:
        place.y = first.y + row + 10 - height;
        break;
    case Placement::clear:
        place = POINT{work.right - (own.right - own.left), work.bottom - height};
        break;
    }
    SetWindowPos(dialog, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    GetWindowRect(dialog, &own);
    ASSERT_EQ(c.placement != Placement::clear, own.top < match.bottom && match.top < own.bottom);

    ASSERT_TRUE(driver::click(dialog, IDOK));
    ASSERT_TRUE(waitselection(run.editor, start, end));
    settle(run.main);
    EXPECT_EQ(first.y, screenpoint(run.editor, start).y);
    RECT now{}, overlap{};
    GetWindowRect(dialog, &now);
    EXPECT_FALSE(IntersectRect(&overlap, &now, &match));
    EXPECT_EQ(height, now.bottom - now.top);
    EXPECT_TRUE(now.top >= work.top && now.bottom <= work.bottom && now.left >= work.left &&
                now.right <= work.right);
    // Right beside the match's row; the program knows the row from the font, this test from
    // the distance between rows.
    switch (c.expect) {
    case Expect::above:
        EXPECT_LE(now.bottom, match.top);
        EXPECT_GT(now.bottom, match.top - row);
        break;
    case Expect::below:
        EXPECT_GE(now.top, match.bottom);
        EXPECT_LT(now.top, match.bottom + row);
        break;
    case Expect::stays:
        EXPECT_TRUE(EqualRect(&own, &now));
        break;
    }
    if (c.expect != Expect::stays) EXPECT_EQ(own.left, now.left);
    EXPECT_EQ(dialog, GetForegroundWindow());
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchDialogPlace, testing::ValuesIn(placecases),
                         [](const testing::TestParamInfo<PlaceCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
