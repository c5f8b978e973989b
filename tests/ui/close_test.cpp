// Closing a note asks first whether to save its changes: Yes saves and closes, No closes without
// saving, Cancel keeps the window, and a Yes that the save refuses keeps the window too.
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

}  // namespace
