// Closing a note asks first whether to save its changes: Yes saves and closes, No closes without
// saving, Cancel keeps the window, and a Yes that the save refuses keeps the window too; an Undo
// or Redo after a Save is a change as any other.
#include <gtest/gtest.h>

#include "uitest.h"
#include "../../ui/resource.h"

using namespace uitest;

namespace {

enum class Edit { none, append, empty };

struct CloseCase {
    const char* name;
    bool exitcommand;  // File > Exit instead of the close box
    Edit edit;
    int answer;           // to "是否儲存修改?"; 0: no question expected
    const char* refusal;  // error box the answer brings, or null
    bool closes;
    const char* stored;  // the carrier's text afterwards (UTF-8)
};

const CloseCase closecases[] = {
    {"UnmodifiedClosesAtOnce", false, Edit::none, 0, nullptr, true, u8"原來的筆記"},
    {"YesSavesAndCloses", false, Edit::append, IDYES, nullptr, true, u8"原來的筆記 and more"},
    {"NoClosesWithoutSaving", true, Edit::append, IDNO, nullptr, true, u8"原來的筆記"},
    {"CancelKeepsTheWindow", true, Edit::append, IDCANCEL, nullptr, false, u8"原來的筆記"},
    {"YesOnAnEmptyTextKeepsTheWindow", false, Edit::empty, IDYES, "拒絕儲存空白文件 :)", false,
     u8"原來的筆記"},
};

class CloseFlow : public UiTestWithParam<CloseCase> {};

TEST_P(CloseFlow, AsksBeforeChangesAreLost) {
    const CloseCase& c = GetParam();
    ASSERT_TRUE(opennote(Note{u8"原來的筆記"}, "close"));
    SendMessageA(run.editor, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    if (c.edit == Edit::append) {
        type(run.editor, " and more");
    } else if (c.edit == Edit::empty) {
        SendMessageA(run.editor, EM_SETSEL, 0, -1);
        SendMessageA(run.editor, WM_KEYDOWN, VK_DELETE, 0x01530001);
        SendMessageA(run.editor, WM_KEYUP, VK_DELETE, 0xC1530001);
        ASSERT_EQ("", editortext(run.editor));
    }

    if (c.exitcommand)
        choose(run.main, IDM_EXIT);
    else
        driver::close(run.main);
    if (c.answer) {
        ASSERT_TRUE(expectbox(run.id(), "是否儲存修改?", c.answer));
    }
    if (c.refusal) {
        ASSERT_TRUE(expectbox(run.id(), c.refusal));
    }

    if (c.closes) {
        DWORD code = 1;
        ASSERT_TRUE(run.process.wait(driver::kwait, code));
        EXPECT_EQ(0u, code);
    } else {
        // Once the window has handled this, the close flow has run to its end.
        settle(run.main);
        EXPECT_TRUE(IsWindow(run.main) && IsWindowVisible(run.main));
        EXPECT_TRUE(nobox(run.id()));
        EXPECT_TRUE(run.process.running());
    }
    Note stored;
    ASSERT_TRUE(readnote(carrier, "close", stored));
    EXPECT_EQ(c.stored, stored.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, CloseFlow, testing::ValuesIn(closecases),
                         [](const testing::TestParamInfo<CloseCase>& info) {
                             return std::string(info.param.name);
                         });

namespace {

enum class Change { deleteline, typechar };

struct AcrossSaveCase {
    const char* name;
    Change change;
    const char* edited;  // the editor's text after the change (CP950, CR LF)
};

const char koriginal[] = u8"第一行\r\n第二行";

const AcrossSaveCase acrosssavecases[] = {
    {"DeletedLine", Change::deleteline, "第一行\r\n"},
    {"TypedCharacter", Change::typechar, "第一行\r\n第二行x"},
};

class UndoAcrossSave : public UiTestWithParam<AcrossSaveCase> {};

bool marked(HWND main) {
    return title(main).rfind("*", 0) == 0;
}

// Closes main, expects the save question and answers it.
void closeanswering(Session& run, int answer) {
    driver::close(run.main);
    std::string seen;
    ASSERT_TRUE(expectbox(run.id(), "是否儲存修改?", answer, &seen)) << utf8(seen);
}

}  // namespace

// Regression: after a Save, Ctrl+Z brought the old text back but left the title unmarked, and
// the close asked nothing, so the restored text was lost. Hushpad keeps no copy of the saved text
// to compare with, so a Redo back to it is marked too: the question errs on the side of the text.
TEST_P(UndoAcrossSave, MarksTheNoteAndTheCloseAsks) {
    const AcrossSaveCase& c = GetParam();
    const std::string original = cp950(koriginal);
    ASSERT_TRUE(opennote(Note{koriginal}, "undo"));
    ASSERT_TRUE(eventually([&] { return title(run.main).find("note.exe") != std::string::npos; }));
    if (c.change == Change::deleteline) {
        // The second line, selected as Shift+End selects it, and Delete.
        SendMessageA(run.editor, EM_SETSEL, 4, 7);
        presskey(run.main, VK_DELETE);
    } else {
        SendMessageA(run.editor, EM_SETSEL, static_cast<WPARAM>(-1), -1);
        typetext(run.main, L"x");
    }
    ASSERT_TRUE(eventually([&] { return editortext(run.editor) == c.edited; }));
    presskey(run.main, 'S', {VK_CONTROL});
    ASSERT_TRUE(eventually([&] { return !marked(run.main); })) << title(run.main);

    presskey(run.main, 'Z', {VK_CONTROL});
    ASSERT_TRUE(eventually([&] { return editortext(run.editor) == original; }));
    EXPECT_TRUE(eventually([&] { return marked(run.main); })) << "after Undo: " << title(run.main);
    ASSERT_NO_FATAL_FAILURE(closeanswering(run, IDCANCEL));
    settle(run.main);

    presskey(run.main, 'Y', {VK_CONTROL});
    ASSERT_TRUE(eventually([&] { return editortext(run.editor) == c.edited; }));
    settle(run.main);
    EXPECT_TRUE(marked(run.main)) << "after Redo: " << title(run.main);
    // Undo once more, and Yes keeps what the editor shows.
    presskey(run.main, 'Z', {VK_CONTROL});
    ASSERT_TRUE(eventually([&] { return editortext(run.editor) == original; }));
    ASSERT_NO_FATAL_FAILURE(closeanswering(run, IDYES));
    DWORD code = 1;
    ASSERT_TRUE(run.process.wait(driver::kwait, code));
    Note stored;
    ASSERT_TRUE(readnote(carrier, "undo", stored));
    EXPECT_EQ(koriginal, stored.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, UndoAcrossSave, testing::ValuesIn(acrosssavecases),
                         [](const testing::TestParamInfo<AcrossSaveCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
