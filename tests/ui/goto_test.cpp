// Go To on a running Hushpad: Ctrl+G opens the line dialog prefilled with the caret's line, OK
// puts the caret at the start of the chosen line and brings it into view; a number that names no
// line gets a message and the dialog stays. Lines are the text's own, not the rows word wrap
// makes of a long one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uitest.h"
#include "../../ui/resource.h"

using namespace uitest;

namespace {

constexpr int klines = 120;

// Line 1 "first", line 2 long enough to wrap into many rows, then "line3" ... "line120"; starts
// receives each line's first position in the control (a line break takes one).
std::string fixture(std::vector<DWORD>& starts) {
    std::string text, line;
    DWORD position = 0;
    starts.assign(1, 0);  // lines count from 1
    for (int i = 1; i <= klines; ++i) {
        if (i == 1) {
            line = "first";
        } else if (i == 2) {
            line.clear();
            for (int w = 0; w < 80; ++w)
                line += "wrapping ";
        } else {
            line = "line" + std::to_string(i);
        }
        starts.push_back(position);
        position += static_cast<DWORD>(line.size()) + 1;
        text += line;
        if (i < klines) text += "\r\n";
    }
    return text;
}

struct GotoCase {
    const char* name;
    const char* entry;
    int line;  // where the caret goes; 0: the entry is refused with the message
};

const GotoCase gotocases[] = {
    {"LastLine", "120", 120},
    // Regression guard: counting wrapped rows lands inside the long second line.
    {"MiddleLineAfterAWrappedOne", "3", 3},
    {"BeyondTheLastLine", "121", 0},
    {"Zero", "0", 0},
    {"Text", "abc", 0},
};

class GotoLine : public UiTestWithParam<GotoCase> {};

TEST_P(GotoLine, MovesTheCaretOrSaysWhy) {
    const GotoCase& c = GetParam();
    ASSERT_TRUE(startnew());
    std::vector<DWORD> starts;
    std::string text = fixture(starts);
    SendMessageA(run.editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The control's own line count is of rows: more of them than lines shows the wrap is there.
    ASSERT_GT(SendMessageA(run.editor, EM_GETLINECOUNT, 0, 0), klines);
    // The caret in the middle of the wrapped line, on one of its later rows.
    DWORD parked = starts[2] + 500;
    SendMessageA(run.editor, EM_SETSEL, parked, parked);
    SendMessageA(run.editor, EM_SCROLLCARET, 0, 0);

    presskey(run.main, 'G', {VK_CONTROL});
    HWND dialog = driver::waitwindow({nullptr, "移至行", nullptr, run.id(), nullptr, IDC_GOTOLINE});
    ASSERT_TRUE(dialog);
    EXPECT_EQ("2", driver::itemtext(dialog, IDC_GOTOLINE));
    ASSERT_TRUE(driver::setitemtext(dialog, IDC_GOTOLINE, c.entry));
    ASSERT_TRUE(driver::click(dialog, IDOK));

    DWORD start = 0, end = 0;
    if (c.line == 0) {
        ASSERT_TRUE(expectbox(run.id(), "行號超出範圍。"));
        settle(run.main);
        EXPECT_TRUE(IsWindow(dialog) && IsWindowVisible(dialog));
        ASSERT_TRUE(driver::click(dialog, IDCANCEL));
        ASSERT_TRUE(driver::waitgone(dialog));
        settle(run.main);
        selection(run.editor, start, end);
        EXPECT_EQ(parked, start);
        EXPECT_EQ(parked, end);
        return;
    }
    ASSERT_TRUE(driver::waitgone(dialog));
    settle(run.main);
    selection(run.editor, start, end);
    EXPECT_EQ(starts[c.line], start);
    EXPECT_EQ(starts[c.line], end);
    // The caret's point lies inside the editor's visible area. The position goes in wparam and
    // the point comes back packed, the form that needs no pointer into this process.
    auto packed = static_cast<DWORD>(SendMessageA(run.editor, EM_POSFROMCHAR, start, 0));
    auto y = static_cast<short>(HIWORD(packed));
    RECT client{};
    GetClientRect(run.editor, &client);
    EXPECT_GE(y, client.top);
    EXPECT_LT(y, client.bottom);
}

INSTANTIATE_TEST_SUITE_P(Cases, GotoLine, testing::ValuesIn(gotocases),
                         [](const testing::TestParamInfo<GotoCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
