// Which menu items are grayed when a popup opens: the File menu by the text and the note's
// read-only flag, the Edit menu and the context menu by the selection, the undo history, the
// clipboard and the editor's read-only state. The window lives in the test process because
// Wine keeps menus private to their process; it is still driven through its messages.
#include <gtest/gtest.h>

#include <vector>

#include "uitest.h"
#include "../../lifecycle/document.h"
#include "../../ui/resource.h"

using namespace uitest;

namespace {

void readonlynote(Document& document) {
    sealinto(document, u8"唯讀的筆記", "ro");
    document.note().setreadonly(true);
}

void setclipboard(const char* text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    if (text) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
        memcpy(GlobalLock(block), text, strlen(text) + 1);
        GlobalUnlock(block);
        SetClipboardData(CF_TEXT, block);
    }
    CloseClipboard();
}

const UINT fileitems[] = {IDM_NEW,        IDM_SAVE,       IDM_SAVEAS,        IDM_SAVEASREADONLY,
                          IDM_IMPORTTEXT, IDM_EXPORTTEXT, IDM_SETPASSPHRASE, IDM_EXIT};

struct FileCase {
    const char* name;
    bool readonly;
    const char* typed;
    std::vector<UINT> grayedids;
};

const FileCase filecases[] = {
    {"EmptyNewNote", false, "", {IDM_SAVE, IDM_EXPORTTEXT}},
    {"TypedNote", false, "x", {}},
    {"ReadOnlyNote",
     true,
     "",
     {IDM_SAVE, IDM_SAVEAS, IDM_SAVEASREADONLY, IDM_IMPORTTEXT, IDM_SETPASSPHRASE}},
};

class FileMenuRules : public testing::TestWithParam<FileCase> {};

TEST_P(FileMenuRules, GrayWhatCannotRunNow) {
    const FileCase& c = GetParam();
    LocalWindow window(c.readonly ? readonlynote : nullptr);
    ASSERT_TRUE(window.main);
    type(window.editor, c.typed);
    HMENU file = openmenubar(window.main, 0);
    ASSERT_TRUE(file);
    for (UINT id : fileitems) {
        SCOPED_TRACE(id);
        bool expected = false;
        for (UINT g : c.grayedids)
            expected = expected || g == id;
        EXPECT_EQ(expected, grayed(file, id));
    }
    closemenus(window.main);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileMenuRules, testing::ValuesIn(filecases),
                         [](const testing::TestParamInfo<FileCase>& info) {
                             return std::string(info.param.name);
                         });

const UINT edititems[] = {IDM_UNDO, IDM_REDO, IDM_CUT, IDM_COPY, IDM_PASTE, IDM_DELETE};

struct EditCase {
    const char* name;
    bool readonly;
    const char* typed;
    bool undo;  // undo the typing before the menu opens
    DWORD selstart, selend;
    const char* clipboard;  // null: empty
    std::vector<UINT> enabled;
};

const EditCase editcases[] = {
    {"NothingToDo", false, "", false, 0, 0, nullptr, {}},
    {"TypedAndSelected",
     false,
     "abc",
     false,
     0,
     2,
     "clip",
     {IDM_UNDO, IDM_CUT, IDM_COPY, IDM_PASTE, IDM_DELETE}},
    {"UndoneTyping", false, "abc", true, 0, 0, nullptr, {IDM_REDO}},
    {"ReadOnlySelection", true, "", false, 1, 3, nullptr, {IDM_COPY}},
};

class EditMenuRules : public testing::TestWithParam<EditCase> {
protected:
    void prepare(LocalWindow& window) {
        const EditCase& c = GetParam();
        setclipboard(c.clipboard);
        type(window.editor, c.typed);
        if (c.undo) choose(window.main, IDM_UNDO);
        SendMessageA(window.editor, EM_SETSEL, c.selstart, c.selend);
    }
    void check(HMENU popup) {
        for (UINT id : edititems) {
            SCOPED_TRACE(id);
            bool expected = false;
            for (UINT e : GetParam().enabled)
                expected = expected || e == id;
            EXPECT_EQ(!expected, grayed(popup, id));
        }
    }
};

TEST_P(EditMenuRules, MenuBarGraysWhatCannotRunNow) {
    LocalWindow window(GetParam().readonly ? readonlynote : nullptr);
    ASSERT_TRUE(window.main);
    prepare(window);
    HMENU edit = openmenubar(window.main, 1);
    ASSERT_TRUE(edit);
    check(edit);
    for (UINT id : {IDM_FIND, IDM_FINDNEXT, IDM_FINDPREVIOUS, IDM_CHOOSEFONT})
        EXPECT_FALSE(grayed(edit, id)) << id;
    EXPECT_EQ(GetParam().readonly, grayed(edit, IDM_REPLACE));
    closemenus(window.main);
}

// A right click inside the selection opens the context menu under the same rules and leaves
// the selection where it was.
TEST_P(EditMenuRules, ContextMenuFollowsTheSameRules) {
    const EditCase& c = GetParam();
    LocalWindow window(c.readonly ? readonlynote : nullptr);
    ASSERT_TRUE(window.main);
    prepare(window);
    POINTL point{};
    SendMessageA(window.editor, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&point), c.selstart);
    PostMessageA(window.editor, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(point.x + 2, point.y + 2));
    HWND popup = waitpopupmenu();
    ASSERT_TRUE(popup);
    check(reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0)));
    closemenus(window.main);
    DWORD start = 0, end = 0;
    selection(window.editor, start, end);
    EXPECT_EQ(c.selstart, start);
    EXPECT_EQ(c.selend, end);
}

INSTANTIATE_TEST_SUITE_P(Cases, EditMenuRules, testing::ValuesIn(editcases),
                         [](const testing::TestParamInfo<EditCase>& info) {
                             return std::string(info.param.name);
                         });

// A context-menu choice is the same command as the menu bar's: Select all selects the text.
TEST(ContextMenu, ChoiceRunsAsACommand) {
    LocalWindow window;
    ASSERT_TRUE(window.main);
    type(window.editor, "select me");
    SendMessageA(window.editor, EM_SETSEL, 3, 3);
    PostMessageA(window.editor, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    HWND popup = waitpopupmenu();
    ASSERT_TRUE(popup);
    // Up from no selection wraps to the last item, which is Select all.
    PostMessageA(popup, WM_KEYDOWN, VK_UP, 0x00480001);
    PostMessageA(popup, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    ASSERT_TRUE(driver::waitgone(popup));
    settle(window.main);
    DWORD start = 1, end = 0;
    selection(window.editor, start, end);
    EXPECT_EQ(0u, start);
    // The control's whole-text selection also takes in its final paragraph mark.
    EXPECT_GE(end, 9u);
}

}  // namespace
