// The View menu and the status bar on the real Hushpad.exe: the caret's line and column as the
// user types and moves, with word wrap on and off; the zoom keys; the read-only mark; the editor
// and the bar laid out in the window; and word wrap, the bar and the zoom kept for the next start.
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
const char* const kvalues[] = {"wordwrap", "statusbar", "zoom"};

std::string position(int line, int column) {
    return cp950(u8"第 " + std::to_string(line) + u8" 行，第 " + std::to_string(column) + u8" 欄");
}

// Polls until part of status reads expected (CP950); false with what it read last in seen.
bool waitstatus(HWND status, int part, const std::string& expected, std::string* seen = nullptr) {
    DWORD begin = GetTickCount();
    std::string now;
    while ((now = statustext(status, part)) != expected && GetTickCount() - begin < 5000)
        Sleep(20);
    if (seen) *seen = now;
    return now == expected;
}

#define EXPECT_STATUS(status, part, expected)                                                      \
    do {                                                                                           \
        std::string seen;                                                                          \
        EXPECT_TRUE(waitstatus(status, part, expected, &seen))                                     \
            << "expected " << utf8(expected) << ", shown " << utf8(seen);                          \
    } while (0)

LRESULT sendto(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wparam, lparam, SMTO_NORMAL, driver::kwait, &result);
    return static_cast<LRESULT>(result);
}

RECT clientrect(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    return rect;
}

// The window's rectangle in the client coordinates of its parent.
RECT placed(HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void clearviewsettings() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kkey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    for (const char* name : kvalues)
        RegDeleteValueA(key, name);
    RegCloseKey(key);
}

// Every test starts as a user who never changed the view, and leaves no view settings behind.
class ViewTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        clearviewsettings();
    }
    void TearDown() override { clearviewsettings(); }
    HWND status() const { return statusbarof(run.main); }
};

class StatusPosition : public ViewTest, public ::testing::WithParamInterface<bool> {};

}  // namespace

// The line counts the text's lines, never the rows a long line wraps into; the column counts
// characters from the line's start. Backspace over a line break must bring the line back down.
TEST_P(StatusPosition, FollowsTypingMovingAndCaretSets) {
    bool wrap = GetParam();
    storedword(L"wordwrap", wrap ? 1 : 0);
    ASSERT_TRUE(startnew());
    ASSERT_TRUE(status());
    EXPECT_STATUS(status(), 0, position(1, 1));

    type(run.editor, "abc\nde");
    EXPECT_STATUS(status(), 0, position(2, 3));
    // A line far wider than the window: 600 characters, of words so that wrapping can break it.
    std::string longline;
    for (int i = 0; i < 100; ++i)
        longline += "word. ";
    type(run.editor, "\n");
    insert(run.editor, longline);
    type(run.editor, "\nend");
    EXPECT_STATUS(status(), 0, position(4, 4));
    LRESULT rows = sendto(run.editor, EM_GETLINECOUNT);
    if (wrap)
        EXPECT_GT(rows, 4) << "the long line does not wrap";
    else
        EXPECT_EQ(4, rows) << "the long line wraps with word wrap off";

    // Up goes one row: with wrapping, into the long line's last row, at the column below.
    presskey(run.main, VK_UP);
    if (!wrap) EXPECT_STATUS(status(), 0, position(3, 4));
    presskey(run.main, VK_END);
    EXPECT_STATUS(status(), 0, position(3, 601));
    presskey(run.main, VK_HOME, {VK_CONTROL});
    EXPECT_STATUS(status(), 0, position(1, 1));
    presskey(run.main, VK_END, {VK_CONTROL});
    EXPECT_STATUS(status(), 0, position(4, 4));
    // A caret put in the middle of the long line from outside: "abc" CR "de" CR, then 300 in.
    sendto(run.editor, EM_SETSEL, 7 + 300, 7 + 300);
    EXPECT_STATUS(status(), 0, position(3, 301));

    // Regression: a remembered line count must not survive the removal of a break before it.
    sendto(run.editor, EM_SETSEL, 7, 7);
    EXPECT_STATUS(status(), 0, position(3, 1));
    presskey(run.main, VK_BACK);
    EXPECT_STATUS(status(), 0, position(2, 3));
    presskey(run.main, VK_END, {VK_CONTROL});
    EXPECT_STATUS(status(), 0, position(3, 4));
    presskey(run.main, 'Z', {VK_CONTROL});
    presskey(run.main, VK_END, {VK_CONTROL});
    EXPECT_STATUS(status(), 0, position(4, 4));
}

INSTANTIATE_TEST_SUITE_P(WordWrap, StatusPosition, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "on" : "off";
                         });

namespace {

struct ZoomCase {
    const char* name;
    DWORD stored;  // the zoom at the start
    WORD key;      // 0: a Ctrl+wheel notch up, 1: down
    int expected;
    bool shift = false;  // Ctrl+Shift: the + of a US keyboard is Shift+=
};

class ZoomKeys : public ViewTest, public ::testing::WithParamInterface<ZoomCase> {};

}  // namespace

// Each zoom key, with Ctrl or Ctrl+Shift, and the Ctrl+wheel go through the same zoom: shown in
// the bar and stored, in steps of ten from 10% to 500%.
TEST_P(ZoomKeys, ChangeTheZoomShown) {
    const ZoomCase& c = GetParam();
    storedword(L"zoom", c.stored);
    ASSERT_TRUE(startnew());
    ASSERT_TRUE(status());
    EXPECT_STATUS(status(), 1, std::to_string(c.stored) + "%");
    if (c.key > 1 && c.shift) {
        presskey(run.main, c.key, {VK_CONTROL, VK_SHIFT});
    } else if (c.key > 1) {
        presskey(run.main, c.key, {VK_CONTROL});
    } else {
        // The control would zoom itself on this; a notch must be one step of the window's zoom.
        short delta = c.key == 0 ? WHEEL_DELTA : -WHEEL_DELTA;
        PostMessageA(run.editor, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, delta), 0);
    }
    EXPECT_STATUS(status(), 1, std::to_string(c.expected) + "%");
    settle(run.main);
    EXPECT_EQ(static_cast<DWORD>(c.expected), storeddword(L"zoom", 0));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ZoomKeys,
    ::testing::Values(ZoomCase{"plus", 100, VK_OEM_PLUS, 110}, ZoomCase{"add", 100, VK_ADD, 110},
                      ZoomCase{"minus", 100, VK_OEM_MINUS, 90},
                      ZoomCase{"subtract", 100, VK_SUBTRACT, 90}, ZoomCase{"zero", 250, '0', 100},
                      ZoomCase{"wheelup", 100, 0, 110}, ZoomCase{"wheeldown", 100, 1, 90},
                      ZoomCase{"shiftplus", 100, VK_OEM_PLUS, 110, true},
                      ZoomCase{"shiftminus", 100, VK_OEM_MINUS, 90, true},
                      ZoomCase{"shiftadd", 100, VK_ADD, 110, true},
                      ZoomCase{"shiftsubtract", 100, VK_SUBTRACT, 90, true},
                      // Regression: Ctrl+Shift+0 (0 needs Shift on AZERTY) left the zoom alone.
                      ZoomCase{"shiftzero", 250, '0', 100, true},
                      ZoomCase{"topmost", 500, VK_ADD, 500},
                      ZoomCase{"least", 10, VK_SUBTRACT, 10}),
    [](const ::testing::TestParamInfo<ZoomCase>& info) { return info.param.name; });

namespace {

struct KeptCase {
    const char* name;
    int command;
    const wchar_t* value;
    DWORD stored;
    // What the next start shows of it.
    void (*check)(const Session& run);
};

class Remembered : public ViewTest, public ::testing::WithParamInterface<KeptCase> {};

void wrapsoff(const Session& run) {
    std::string longline(800, 'x');
    insert(run.editor, longline);
    EXPECT_EQ(1, sendto(run.editor, EM_GETLINECOUNT)) << "the next start wraps again";
    sendto(run.editor, EM_SETSEL, 0, -1);
    sendto(run.editor, WM_CLEAR);
}

void barhidden(const Session& run) {
    HWND bar = statusbarof(run.main);
    EXPECT_FALSE(bar && IsWindowVisible(bar)) << "the next start shows the bar again";
    RECT client = clientrect(run.main), editor = placed(run.editor);
    EXPECT_EQ(client.bottom, editor.bottom);
}

void zoomkept(const Session& run) {
    EXPECT_STATUS(statusbarof(run.main), 1, "120%");
}

}  // namespace

TEST_P(Remembered, AcrossARestart) {
    const KeptCase& c = GetParam();
    ASSERT_TRUE(startnew());
    choose(run.main, c.command);
    if (c.command == IDM_ZOOMIN) choose(run.main, c.command);
    settle(run.main);
    EXPECT_EQ(c.stored, storeddword(c.value, 0xFFFF));
    driver::close(run.main);
    DWORD code = 1;
    ASSERT_TRUE(run.process.wait(driver::kwait, code));

    ASSERT_TRUE(startnew());
    c.check(run);
    // And back: the setting turns again and is kept so.
    if (c.command != IDM_ZOOMIN) {
        choose(run.main, c.command);
        settle(run.main);
        EXPECT_EQ(1u, storeddword(c.value, 0xFFFF));
    }
}

INSTANTIATE_TEST_SUITE_P(
    View, Remembered,
    ::testing::Values(KeptCase{"wordwrap", IDM_WORDWRAP, L"wordwrap", 0, wrapsoff},
                      KeptCase{"statusbar", IDM_STATUSBAR, L"statusbar", 0, barhidden},
                      KeptCase{"zoom", IDM_ZOOMIN, L"zoom", 120, zoomkept}),
    [](const ::testing::TestParamInfo<KeptCase>& info) { return info.param.name; });

using StatusBar = ViewTest;

// The bar follows the end of a selection that moves (the caret's), whichever way it is drawn and
// whether by keys or by the mouse, and counts what is selected. Wine's editor hides its caret
// while a selection shows, so the caret's own position names where the selection began.
TEST_F(StatusBar, FollowsTheCaretsEndOfASelection) {
    ASSERT_TRUE(startnew());
    type(run.editor, "abcdef\nghij");
    auto selected = [](int line, int column, int count) {
        return cp950(u8"第 " + std::to_string(line) + u8" 行，第 " + std::to_string(column) +
                     u8" 欄 (已選取 " + std::to_string(count) + u8" 個字元)");
    };
    const struct {
        const char* name;
        WORD key;
        std::initializer_list<WORD> modifiers;
        int presses;
        std::string expected;
    } steps[] = {
        {"the caret back at the start of the text", VK_HOME, {VK_CONTROL}, 1, position(1, 1)},
        {"Shift+Right three times", VK_RIGHT, {VK_SHIFT}, 3, selected(1, 4, 3)},
        {"Shift+Down into the next line", VK_DOWN, {VK_SHIFT}, 1, selected(2, 4, 10)},
        {"Shift+Up back, then Shift+Left past the start", VK_UP, {VK_SHIFT}, 1, selected(1, 4, 3)},
        {"...", VK_LEFT, {VK_SHIFT}, 4, position(1, 1)},
        {"End, then Shift+Left twice", VK_END, {}, 1, position(1, 7)},
        {"...", VK_LEFT, {VK_SHIFT}, 2, selected(1, 5, 2)},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        for (int i = 0; i < step.presses; ++i)
            presskey(run.main, step.key, step.modifiers);
        EXPECT_STATUS(status(), 0, step.expected);
    }
    // A mouse drag from after "e" back to after "b": the caret ends at column 3.
    // The edit control's form of EM_POSFROMCHAR (a character in, a packed point out): no
    // pointer has to cross into the other process.
    LRESULT from = sendto(run.editor, EM_POSFROMCHAR, 5),
            to = sendto(run.editor, EM_POSFROMCHAR, 2);
    PostMessageA(run.editor, WM_LBUTTONDOWN, MK_LBUTTON,
                 MAKELPARAM(LOWORD(from), HIWORD(from) + 2));
    PostMessageA(run.editor, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(LOWORD(to), HIWORD(to) + 2));
    PostMessageA(run.editor, WM_LBUTTONUP, 0, MAKELPARAM(LOWORD(to), HIWORD(to) + 2));
    EXPECT_STATUS(status(), 0, selected(1, 3, 3));
}

TEST_F(StatusBar, MarksAReadOnlyNote) {
    Note locked;
    locked.text = "locked";
    locked.flags = SealedNote::flagreadonly;
    ASSERT_TRUE(opennote(locked, "lock"));
    ASSERT_TRUE(status());
    EXPECT_STATUS(status(), 2, cp950(u8"唯讀"));
    EXPECT_STATUS(status(), 0, position(1, 1));

    Session editable;
    ASSERT_TRUE(start(editable, exe));
    EXPECT_STATUS(statusbarof(editable.main), 0, position(1, 1));
    EXPECT_EQ("", statustext(statusbarof(editable.main), 2));
}

// The bar runs along the bottom of the client area and the editor takes the rest, at the
// start, after the window is resized and after the bar is hidden.
TEST_F(StatusBar, EditorAndBarFillTheWindow) {
    ASSERT_TRUE(startnew());
    HWND bar = status();
    ASSERT_TRUE(bar);
    auto fits = [&](bool shown) {
        settle(run.main);
        RECT client = clientrect(run.main), editor = placed(run.editor);
        EXPECT_EQ(client.left, editor.left);
        EXPECT_EQ(client.top, editor.top);
        EXPECT_EQ(client.right, editor.right);
        EXPECT_EQ(shown, IsWindowVisible(bar) != FALSE);
        if (!shown) {
            EXPECT_EQ(client.bottom, editor.bottom);
            return;
        }
        RECT own = placed(bar);
        EXPECT_EQ(client.bottom, own.bottom);
        EXPECT_EQ(editor.bottom, own.top);
        EXPECT_EQ(client.right, own.right);
        EXPECT_GT(own.bottom - own.top, 0);
    };
    fits(true);
    SetWindowPos(run.main, nullptr, 0, 0, 640, 500, SWP_NOMOVE | SWP_NOZORDER);
    fits(true);
    EXPECT_EQ(640 - 0, static_cast<int>(outersize(run.main).cx));
    choose(run.main, IDM_STATUSBAR);
    fits(false);
    choose(run.main, IDM_STATUSBAR);
    fits(true);
}

namespace {

bool checked(HMENU popup, UINT id) {
    return (GetMenuState(popup, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

}  // namespace

// The View popup, third on the menu bar, checks what is on and grays the zoom at its ends.
// In-process: Wine keeps menus private to their process.
TEST_F(StatusBar, ViewMenuShowsTheSettings) {
    storedword(L"zoom", 500);
    LocalWindow window;
    ASSERT_TRUE(window.main);
    HMENU view = openmenubar(window.main, 2);
    ASSERT_TRUE(view);
    EXPECT_TRUE(checked(view, IDM_WORDWRAP));
    EXPECT_TRUE(checked(view, IDM_STATUSBAR));
    EXPECT_TRUE(grayed(view, IDM_ZOOMIN));
    EXPECT_FALSE(grayed(view, IDM_ZOOMOUT));
    closemenus(window.main);

    choose(window.main, IDM_WORDWRAP);
    choose(window.main, IDM_STATUSBAR);
    choose(window.main, IDM_ZOOMRESET);
    settle(window.main);
    view = openmenubar(window.main, 2);
    ASSERT_TRUE(view);
    EXPECT_FALSE(checked(view, IDM_WORDWRAP));
    EXPECT_FALSE(checked(view, IDM_STATUSBAR));
    EXPECT_FALSE(grayed(view, IDM_ZOOMIN));
    closemenus(window.main);
}
