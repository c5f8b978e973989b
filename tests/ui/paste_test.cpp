// Paste on a running Hushpad: every road (the Edit menu, the context menu, Ctrl+V, Shift+Insert,
// a WM_PASTE from outside) puts the clipboard's plain text in place of the selection only, as
// one step of undo; a read-only note takes nothing, a paste past the text limit or one that would
// make a line past the line limit is refused, and a long paste is undone at once.
// The clipboard is the wineserver's, shared with the Hushpad under test.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "uitest.h"
#include "../../container/sealednote.h"
#include "../../lifecycle/document.h"
#include "../../ui/resource.h"

using namespace uitest;

namespace {

std::wstring widen(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
    return wide;
}

// Puts text (UTF-8) on the clipboard as CF_UNICODETEXT only, or as CF_TEXT in code page 950.
void setclipboard(const std::string& text, UINT format = CF_UNICODETEXT) {
    std::string bytes = format == CF_TEXT ? cp950(text) : std::string();
    std::wstring wide = format == CF_TEXT ? std::wstring() : widen(text);
    SIZE_T size = format == CF_TEXT ? bytes.size() + 1 : (wide.size() + 1) * sizeof(wchar_t);
    const void* from = format == CF_TEXT ? static_cast<const void*>(bytes.c_str())
                                         : static_cast<const void*>(wide.c_str());
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    memcpy(GlobalLock(block), from, size);
    GlobalUnlock(block);
    SetClipboardData(format, block);
    CloseClipboard();
}

void readonlynote(Document& document) {
    sealinto(document, "ro", "ro");
    document.note().setreadonly(true);
}

bool waittext(HWND editor, const std::string& expected) {
    DWORD begin = GetTickCount();
    while (editortext(editor) != expected) {
        if (GetTickCount() - begin > driver::kwait) return false;
        Sleep(20);
    }
    return true;
}

// Waits until keystrokes sent before it have been handled: Ctrl+A comes through the same input
// queue, so once the whole text is selected everything typed before it has run. The selection
// must not start at 0 before. (A message sent to the window would overtake the keystrokes.)
void flushkeys(Session& run) {
    presskey(run.main, 'A', {VK_CONTROL});
    DWORD begin = GetTickCount();
    for (;;) {
        DWORD start = 0, end = 0;
        selection(run.editor, start, end);
        if ((start == 0 && end > 0) || GetTickCount() - begin > driver::kwait) return;
        Sleep(20);
    }
}

enum class Road { menu, contextmenu, ctrlv, shiftinsert, message };

struct RoadCase {
    const char* name;
    Road road;
};

const RoadCase roads[] = {
    {"EditMenu", Road::menu},           {"ContextMenu", Road::contextmenu}, {"CtrlV", Road::ctrlv},
    {"ShiftInsert", Road::shiftinsert}, {"WmPaste", Road::message},
};

// Pastes the way a user (or, for WM_PASTE, another program) does along road.
void pasteby(Session& run, Road road) {
    switch (road) {
    case Road::menu:
        choose(run.main, IDM_PASTE);
        break;
    case Road::contextmenu: {
        PostMessageA(run.editor, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
        HWND popup = waitpopupmenu();
        ASSERT_TRUE(popup);
        // 貼上(&P): the item's mnemonic, typed while the menu is open.
        presskey(run.main, 'P');
        // A grayed item stays open under its mnemonic.
        if (!driver::waitgone(popup, 2000)) closemenus(run.main);
        break;
    }
    case Road::ctrlv:
        presskey(run.main, 'V', {VK_CONTROL});
        break;
    case Road::shiftinsert:
        presskey(run.main, VK_INSERT, {VK_SHIFT});
        break;
    case Road::message:
        PostMessageA(run.editor, WM_PASTE, 0, 0);
        break;
    }
}

struct PasteCase {
    const char* name;
    const char* text;  // UTF-8, CR LF line breaks
    DWORD selstart, selend;
    const char* clipboard;
    UINT format;
    const char* expected;
};

// Regression: under Wine the control's own paste replaced the whole text wherever the caret was.
const PasteCase pastecases[] = {
    {"AtTheCaret", "hello world", 5, 5, "ABC", CF_UNICODETEXT, "helloABC world"},
    {"OverTheSelection", "hello world", 6, 11, "there", CF_UNICODETEXT, "hello there"},
    // A line break is one position of the control: the caret sits after 第二行.
    {"IntoMultiLineChinese", u8"第一行\r\n第二行文字\r\n第三行", 7, 7, u8"插入的\r\n兩行",
     CF_UNICODETEXT, u8"第一行\r\n第二行插入的\r\n兩行文字\r\n第三行"},
    {"AnsiClipboardOverChinese", u8"第一行\r\n第二行文字", 4, 7, u8"新的", CF_TEXT,
     u8"第一行\r\n新的文字"},
    // Text that looks like a rich-text stream still enters as the characters it is.
    {"RichTextLooksStayText", "say ", 4, 4, "{\\rtf1 {\\b bold}}", CF_UNICODETEXT,
     "say {\\rtf1 {\\b bold}}"},
};

class PasteRoads : public UiTestWithParam<PasteCase> {};
using Paste = UiTest;

// Each road in turn on one running Hushpad: the paste lands, the caret follows it, the note is
// modified, and one Ctrl+Z gives back the text as it was before the paste.
TEST_P(PasteRoads, ReplaceOnlyTheSelectionAsOneUndoStep) {
    const PasteCase& c = GetParam();
    ASSERT_TRUE(startnew());
    const std::string before = cp950(c.text), after = cp950(c.expected);
    insert(run.editor, before);
    ASSERT_EQ(before, editortext(run.editor));
    SendMessageA(run.editor, EM_SETMODIFY, FALSE, 0);
    for (const RoadCase& road : roads) {
        SCOPED_TRACE(road.name);
        setclipboard(c.clipboard, c.format);
        SendMessageA(run.editor, EM_SETSEL, c.selstart, c.selend);
        pasteby(run, road.road);
        ASSERT_TRUE(waittext(run.editor, after)) << utf8(editortext(run.editor));
        DWORD start = 0, end = 0;
        selection(run.editor, start, end);
        DWORD pasted = static_cast<DWORD>(widen(c.clipboard).size());
        for (const char* p = c.clipboard; *p; ++p)
            pasted -= p[0] == '\r' && p[1] == '\n';
        EXPECT_EQ(c.selstart + pasted, start);
        EXPECT_EQ(start, end);
        EXPECT_NE(0, SendMessageA(run.editor, EM_GETMODIFY, 0, 0));
        presskey(run.main, 'Z', {VK_CONTROL});
        ASSERT_TRUE(waittext(run.editor, before)) << utf8(editortext(run.editor));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PasteRoads, testing::ValuesIn(pastecases),
                         [](const testing::TestParamInfo<PasteCase>& info) {
                             return std::string(info.param.name);
                         });

// A character code page 950 cannot hold reaches the note unchanged: the paste is UTF-16 from
// the clipboard to the saved carrier.
TEST_F(Paste, KeepsCharactersOutsideTheAnsiCodePage) {
    Note note;
    note.text = "caf";
    ASSERT_TRUE(opennote(note, "pw"));
    SendMessageA(run.editor, EM_SETSEL, 3, 3);
    // é and the emoji have no code page 950 form.
    const std::string pasted = u8"\u00e9 \U0001F600 中";
    setclipboard(pasted);
    presskey(run.main, 'V', {VK_CONTROL});
    presskey(run.main, 'S', {VK_CONTROL});
    DWORD begin = GetTickCount();
    while ((!readnote(carrier, "pw", note) || note.text == "caf") &&
           GetTickCount() - begin < driver::kwait)
        Sleep(50);
    EXPECT_EQ("caf" + pasted, note.text);
}

// EM_SETTEXTEX, which the paste uses, writes into a read-only control: so every road is checked.
TEST_F(Paste, ReadOnlyNoteTakesNothing) {
    Note note;
    note.text = u8"凍結的\r\n文字";
    note.flags = SealedNote::flagreadonly;
    ASSERT_TRUE(opennote(note, "ro", "frozen.exe"));
    const std::string before = cp950(note.text);
    ASSERT_TRUE(waittext(run.editor, before));
    for (const RoadCase& road : roads) {
        SCOPED_TRACE(road.name);
        setclipboard("pasted");
        SendMessageA(run.editor, EM_SETSEL, 2, 2);
        pasteby(run, road.road);
        settle(run.main);
        flushkeys(run);
        EXPECT_EQ(before, editortext(run.editor));
    }
    EXPECT_EQ(0, SendMessageA(run.editor, EM_GETMODIFY, 0, 0));
}

// Regression: a paste went past the 4,194,304-character limit (Wine raised the limit). A line
// break takes one position of the control, so a text of many short lines is measured in
// positions, not in the CR LF pairs that WM_GETTEXTLENGTH counts twice.
TEST_F(Paste, PastTheLimitIsRefused) {
    const DWORD limit = 0x400000;
    Note note;
    const std::string line = "123456789\r\n";  // ten positions
    const DWORD lines = (limit - 4) / 10;      // four positions are left
    note.text.reserve(lines * line.size());
    for (DWORD i = 0; i < lines; ++i)
        note.text += line;
    ASSERT_TRUE(opennote(note, "big", "full.exe"));
    auto length = [this] {
        DWORD_PTR n = 0;
        SendMessageTimeoutW(run.editor, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 60000, &n);
        return static_cast<LONG>(n);
    };
    const LONG full = static_cast<LONG>(note.text.size());
    DWORD begin = GetTickCount();
    while (length() != full && GetTickCount() - begin < 60000)
        Sleep(100);
    ASSERT_EQ(full, length());

    struct Step {
        std::string clipboard;
        DWORD selected;   // positions selected before the end of the text
        LONG change;      // of WM_GETTEXTLENGTH's count; 0 when refused
        DWORD positions;  // the text's positions afterwards
    };
    const Step steps[] = {
        {"ooooo", 0, 0, limit - 4},
        {"ff\r\nxy", 0, 0, limit - 4},
        // Five code units, four positions: fills the text up to the limit.
        {"ff\r\nx", 0, 5, limit},
        {"y", 0, 0, limit},
        {"yz", 1, 0, limit},
        // Over the selected line break and x: two positions for two.
        {"yz", 2, -1, limit},
    };
    DWORD positions = limit - 4;
    LONG expected = full;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.clipboard);
        setclipboard(step.clipboard);
        SendMessageA(run.editor, EM_SETSEL, positions - step.selected, positions);
        // Sent, so it has run when the call returns (the selection of a text this long cannot
        // be read back to see keystrokes arrive).
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(run.editor, WM_PASTE, 0, 0, SMTO_NORMAL, 60000, &ignored);
        expected += step.change;
        positions = step.positions;
        EXPECT_EQ(expected, length());
    }
}

// Paste is offered only while the clipboard holds text and the editor can take it.
TEST_F(Paste, MenuItemFollowsTheClipboardAndTheReadOnlyState) {
    struct Case {
        const char* name;
        bool readonly;
        UINT format;  // 0: nothing on the clipboard
        bool enabled;
    };
    const Case cases[] = {
        {"UnicodeText", false, CF_UNICODETEXT, true},
        {"AnsiText", false, CF_TEXT, true},
        {"Empty", false, 0, false},
        // Regression: Paste stayed enabled in a read-only note.
        {"ReadOnlyNote", true, CF_UNICODETEXT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalWindow window(c.readonly ? readonlynote : nullptr);
        ASSERT_TRUE(window.main);
        if (c.format) {
            setclipboard("clip", c.format);
        } else {
            ASSERT_TRUE(OpenClipboard(nullptr));
            EmptyClipboard();
            CloseClipboard();
        }
        HMENU edit = openmenubar(window.main, 1);
        ASSERT_TRUE(edit);
        EXPECT_EQ(!c.enabled, grayed(edit, IDM_PASTE));
        closemenus(window.main);
    }
}

namespace {

const char klinetoolong[] = "文字中有一行超過 131072 個字元，編輯器無法順利顯示，未做任何變更。";

LONG lengthof(HWND editor) {
    DWORD_PTR n = 0;
    SendMessageTimeoutW(editor, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 60000, &n);
    return static_cast<LONG>(n);
}

bool waitlength(HWND main, LONG expected) {
    DWORD begin = GetTickCount();
    while (lengthof(editorof(main)) != expected) {
        if (GetTickCount() - begin > 60000) return false;
        Sleep(100);
    }
    return true;
}

struct JoinCase {
    const char* name;
    LONG caret;        // where the second paste lands in the line of 100,000 y
    std::string then;  // what it pastes
    bool refused;
};

// 100,000 and 40,000 characters: each line alone is within the limit of 131,072.
const JoinCase joincases[] = {
    {"SecondPasteOnOneLineIsRefused", 100000, std::string(100000, 'x'), true},
    {"TheRestOfTheLineCounts", 0, std::string(40000, 'x'), true},
    {"ABreakKeepsTheLinesApart", 0, std::string(40000, 'x') + "\r\n", false},
};

class PasteLineLimit : public UiTestWithParam<JoinCase> {};

}  // namespace

// Regression: the limit held for the lines of one paste, not for the line it landed in, so
// pasting 100,000 characters eight times made a line of 800,000 (each paste took seconds). The
// line is pasted first: a note holding it would take Wine's control longer to open than a paste.
TEST_P(PasteLineLimit, HoldsForTheJoinedLine) {
    const JoinCase& c = GetParam();
    ASSERT_TRUE(startnew());
    setclipboard(std::string(100000, 'y'));
    presskey(run.main, 'V', {VK_CONTROL});
    LONG expected = 100000;
    ASSERT_TRUE(waitlength(run.main, expected)) << "the first paste was not taken";
    setclipboard(c.then);
    SendMessageA(editorof(run.main), EM_SETSEL, c.caret, c.caret);
    presskey(run.main, 'V', {VK_CONTROL});
    if (c.refused) {
        std::string seen;
        EXPECT_TRUE(expectbox(run.id(), klinetoolong, IDOK, &seen)) << utf8(seen);
        settle(run.main);
    } else {
        // A CR LF pair counts two here.
        expected += static_cast<LONG>(c.then.size());
        EXPECT_TRUE(waitlength(run.main, expected));
        EXPECT_TRUE(nobox(run.id()));
    }
    EXPECT_EQ(expected, lengthof(editorof(run.main)));
}

INSTANTIATE_TEST_SUITE_P(Cases, PasteLineLimit, testing::ValuesIn(joincases),
                         [](const testing::TestParamInfo<JoinCase>& info) {
                             return std::string(info.param.name);
                         });

// Regression: undoing a paste of 1.1 MB froze the window for 28 s under Wine, whose control takes
// a long span out in time growing with its square. A paste of more than 64 K positions goes into
// a control of its own, which Undo puts away and Redo brings back as Replace All's are; the
// times are reported, not checked.
TEST_F(Paste, ALongPasteIsUndoneAtOnce) {
    std::string pasted;
    for (int line = 0; line < 1200; ++line)
        pasted += "pasted line " + std::to_string(line) + std::string(60, '-') + "\r\n";
    const std::string before = "before\r\nafter";
    ASSERT_TRUE(opennote(Note{before}, "long"));
    HWND first = run.editor;
    setclipboard(pasted);
    // At the start of the second line: a line break takes one position.
    SendMessageA(first, EM_SETSEL, 7, 7);
    DWORD start = GetTickCount();
    presskey(run.main, 'V', {VK_CONTROL});
    const std::string after = "before\r\n" + pasted + "after";
    ASSERT_TRUE(eventually([&] { return editortext(editorof(run.main)) == after; }));
    DWORD pastetime = GetTickCount() - start;
    EXPECT_NE(first, editorof(run.main)) << "the paste went into the control it was made in";

    start = GetTickCount();
    presskey(run.main, 'Z', {VK_CONTROL});
    ASSERT_TRUE(eventually([&] { return editortext(editorof(run.main)) == before; }));
    DWORD undotime = GetTickCount() - start;
    EXPECT_EQ(first, editorof(run.main));
    EXPECT_TRUE(eventually([&] { return title(run.main).rfind("*", 0) == 0; }));
    presskey(run.main, 'Y', {VK_CONTROL});
    EXPECT_TRUE(eventually([&] { return editortext(editorof(run.main)) == after; }));
    // The caret follows the pasted text.
    typetext(run.main, L"Q");
    EXPECT_TRUE(eventually(
        [&] { return editortext(editorof(run.main)) == "before\r\n" + pasted + "Qafter"; }));
    std::printf("[ times    ] paste %lu ms, its undo %lu ms\n",
                static_cast<unsigned long>(pastetime), static_cast<unsigned long>(undotime));
}

}  // namespace
