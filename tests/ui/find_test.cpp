// Find and Find next on a running Hushpad: the modeless Find dialog walks the matches from the
// selection to the end (or, upwards, to the top), says "No more matches." and starts over; its
// text, direction and options stay for F3 and for the next time it opens.
#include <gtest/gtest.h>

#include <vector>

#include "uitest.h"
#include "../../ui/resource.h"

using namespace uitest;

namespace {

constexpr int kwholeword = 0x410;
constexpr int kmatchcase = 0x411;
constexpr int kup = 0x420;
constexpr int kdown = 0x421;

HWND waitfind(DWORD process, HWND except = nullptr) {
    DWORD begin = GetTickCount();
    do {
        HWND dialog = driver::waitdialog(nullptr, process, 200);
        if (dialog && dialog != except && GetDlgItem(dialog, kfindfield)) return dialog;
    } while (GetTickCount() - begin < driver::kwait);
    return nullptr;
}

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

// Presses Find Next in the dialog (F3 on the keyboard when find is null) and checks where the
// search lands: a match at start, or, for -1, the "No more matches." box and the caret back at
// the start of the text.
void findnext(Session& run, HWND find, int start, size_t length) {
    // Park the selection somewhere no step lands, so each step is seen to arrive.
    SendMessageA(run.editor, EM_SETSEL, 1, 1);
    if (find)
        ASSERT_TRUE(driver::click(find, IDOK));
    else
        presskey(run.main, VK_F3);
    if (start < 0) {
        ASSERT_TRUE(expectbox(run.id(), "No more matches."));
        EXPECT_TRUE(waitselection(run.editor, 0, 0));
    } else {
        EXPECT_TRUE(waitselection(run.editor, start, start + static_cast<DWORD>(length)));
    }
}

struct WalkCase {
    const char* name;
    const char* text;
    DWORD selstart, selend;  // where the selection is when Find opens
    const char* what;
    bool matchcase, wholeword;
    std::vector<int> steps;  // match starts, -1 for none
    bool up = false;
};

const WalkCase walkcases[] = {
    {"WalksToTheEndAndStartsOver",
     "one two one three one",
     0,
     0,
     "one",
     false,
     false,
     {0, 8, 18, -1, 0}},
    // A match that begins exactly at the selection is found again.
    {"StartsAtTheSelection", "alpha beta alpha Beta", 6, 10, "beta", false, false, {6, 17, -1, 6}},
    {"MatchCase", "alpha beta alpha Beta", 0, 0, "Beta", true, false, {17, -1, 17}},
    {"WholeWord", "cat concat cat", 0, 0, "cat", false, true, {0, 11, -1, 0}},
    // Regression: Up started every step at the end of the last match and found it again.
    {"UpWalksToTheTopAndStartsOverAtTheEnd",
     "one two one three one",
     21,
     21,
     "one",
     false,
     false,
     {18, 8, 0, -1, 18},
     true},
    // Up starts at the end of the selection, so the selected match is found first.
    {"UpStartsAtTheSelection",
     "alpha beta alpha Beta",
     6,
     10,
     "beta",
     false,
     false,
     {6, -1, 17},
     true},
};

class FindWalk : public UiTestWithParam<WalkCase> {};

TEST_P(FindWalk, FindNextSteps) {
    const WalkCase& c = GetParam();
    ASSERT_TRUE(startnew());
    type(run.editor, c.text);
    SendMessageA(run.editor, EM_SETSEL, c.selstart, c.selend);
    choose(run.main, IDM_FIND);
    HWND find = waitfind(run.id());
    ASSERT_TRUE(find);
    ASSERT_TRUE(driver::setitemtext(find, kfindfield, c.what));
    if (c.matchcase) driver::click(find, kmatchcase);
    if (c.wholeword) driver::click(find, kwholeword);
    if (c.up) driver::click(find, kup);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE(i);
        findnext(run, find, c.steps[i], strlen(c.what));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FindWalk, testing::ValuesIn(walkcases),
                         [](const testing::TestParamInfo<WalkCase>& info) {
                             return std::string(info.param.name);
                         });

using FindDialog = UiTest;
using FindDirection = UiTest;
using FindNext = UiTest;

TEST_F(FindDialog, KeepsItsSearchAfterClosingAndReopening) {
    ASSERT_TRUE(startnew());
    type(run.editor, "Note note NOTE note");
    SendMessageA(run.editor, EM_SETSEL, 0, 0);
    choose(run.main, IDM_FIND);
    HWND find = waitfind(run.id());
    ASSERT_TRUE(find);
    ASSERT_TRUE(driver::setitemtext(find, kfindfield, "note"));
    driver::click(find, kmatchcase);
    findnext(run, find, 5, 4);

    // Closed: F3 goes on with the same text and options.
    ASSERT_TRUE(driver::click(find, IDCANCEL));
    ASSERT_TRUE(driver::waitgone(find));
    SendMessageA(run.editor, EM_SETSEL, 1, 1);
    choose(run.main, IDM_FINDNEXT);
    EXPECT_TRUE(waitselection(run.editor, 15, 19));

    // Reopened: the last text and options are shown.
    choose(run.main, IDM_FIND);
    HWND again = waitfind(run.id(), find);
    ASSERT_TRUE(again);
    EXPECT_EQ("note", driver::itemtext(again, kfindfield));
    EXPECT_EQ(BST_CHECKED, SendMessageA(GetDlgItem(again, kmatchcase), BM_GETCHECK, 0, 0));

    // Find while the dialog is open replaces it with a fresh one.
    choose(run.main, IDM_FIND);
    HWND fresh = waitfind(run.id(), again);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(driver::waitgone(again));
}

// Turning round goes back past the match just found, and F3 keeps the dialog's direction after
// the dialog is closed.
TEST_F(FindDirection, TurnsAtTheMatchAndF3KeepsIt) {
    ASSERT_TRUE(startnew());
    type(run.editor, "one two one three one");
    SendMessageA(run.editor, EM_SETSEL, 0, 0);
    choose(run.main, IDM_FIND);
    HWND find = waitfind(run.id());
    ASSERT_TRUE(find);
    ASSERT_TRUE(driver::setitemtext(find, kfindfield, "one"));
    struct Step {
        int direction;  // the radio button pressed before Find Next, 0 for none
        int start;
    };
    const Step steps[] = {{0, 0}, {0, 8}, {kup, 0}, {kdown, 8}, {0, 18}, {kup, 8}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.start);
        if (step.direction) ASSERT_TRUE(driver::click(find, step.direction));
        findnext(run, find, step.start, 3);
    }
    ASSERT_TRUE(driver::click(find, IDCANCEL));
    ASSERT_TRUE(driver::waitgone(find));
    for (int start : {0, -1, 18, 8}) {
        SCOPED_TRACE(start);
        findnext(run, nullptr, start, 3);
    }
}

// Shift+F3 goes the other way for its one step; F3 afterwards keeps the dialog's direction.
TEST_F(FindNext, ShiftF3GoesTheOtherWay) {
    ASSERT_TRUE(startnew());
    type(run.editor, "one two one three one");
    SendMessageA(run.editor, EM_SETSEL, 0, 0);
    choose(run.main, IDM_FIND);
    HWND find = waitfind(run.id());
    ASSERT_TRUE(find);
    ASSERT_TRUE(driver::setitemtext(find, kfindfield, "one"));
    findnext(run, find, 0, 3);
    ASSERT_TRUE(driver::click(find, IDCANCEL));
    ASSERT_TRUE(driver::waitgone(find));
    struct Step {
        bool shift;
        int start;
    };
    const Step steps[] = {{false, 8}, {true, 0}, {false, 8}, {false, 18},
                          {true, 8},  {true, 0}, {true, -1}, {false, 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.start);
        SendMessageA(run.editor, EM_SETSEL, 1, 1);
        if (step.shift)
            presskey(run.main, VK_F3, {VK_SHIFT});
        else
            presskey(run.main, VK_F3);
        if (step.start < 0) {
            ASSERT_TRUE(expectbox(run.id(), "No more matches."));
            EXPECT_TRUE(waitselection(run.editor, 0, 0));
        } else {
            EXPECT_TRUE(waitselection(run.editor, step.start, step.start + 3));
        }
    }
}

struct PrefillCase {
    const char* name;
    char key;           // 'F' for Find, 'H' for Replace
    const char* text;   // CP950
    DWORD start, end;   // the selection when the dialog opens
    const char* field;  // the search text the dialog shows
};

const PrefillCase prefillcases[] = {
    {"FindTakesOneLine", 'F', "記事本 note", 0, 3, "記事本"},
    {"ReplaceTakesOneLine", 'H', "記事本 note", 4, 8, "note"},
    {"FindKeepsItsTextForTwoLines", 'F', "記事\r\n本", 0, 4, "last"},
    {"ReplaceKeepsItsTextForTwoLines", 'H', "記事\r\n本", 1, 3, "last"},
    {"NoSelectionKeepsTheText", 'F', "記事本", 1, 1, "last"},
};

class FindPrefill : public UiTestWithParam<PrefillCase> {};

TEST_P(FindPrefill, OpensWithAOneLineSelection) {
    const PrefillCase& c = GetParam();
    ASSERT_TRUE(startnew());
    insert(run.editor, c.text);
    // The search text of an earlier search, which a selection that does not fit leaves alone.
    choose(run.main, IDM_FIND);
    HWND first = waitfind(run.id());
    ASSERT_TRUE(first);
    ASSERT_TRUE(driver::setitemtext(first, kfindfield, "last"));
    ASSERT_TRUE(driver::click(first, IDOK));
    ASSERT_TRUE(expectbox(run.id(), "No more matches."));
    ASSERT_TRUE(driver::click(first, IDCANCEL));
    ASSERT_TRUE(driver::waitgone(first));

    SendMessageA(run.editor, EM_SETSEL, c.start, c.end);
    presskey(run.main, c.key, {VK_CONTROL});
    HWND dialog = waitfind(run.id(), first);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(c.key == 'H', GetDlgItem(dialog, 0x481) != nullptr);
    EXPECT_EQ(c.field, driver::itemtext(dialog, kfindfield));
}

// A selection is taken up to the field's 255 characters (double-byte ones in code page 950
// count once), and one character more is not.
TEST_F(FindDialog, KeepsItsTextForASelectionBeyondTheField) {
    ASSERT_TRUE(startnew());
    std::string longline;
    for (int i = 0; i < 260; ++i)
        longline += "字";
    insert(run.editor, longline);
    SendMessageA(run.editor, EM_SETSEL, 0, 255);
    presskey(run.main, 'F', {VK_CONTROL});
    HWND find = waitfind(run.id());
    ASSERT_TRUE(find);
    EXPECT_EQ(longline.substr(0, 510), driver::itemtext(find, kfindfield));
    ASSERT_TRUE(driver::click(find, IDCANCEL));
    ASSERT_TRUE(driver::waitgone(find));
    SendMessageA(run.editor, EM_SETSEL, 0, 256);
    presskey(run.main, 'F', {VK_CONTROL});
    HWND again = waitfind(run.id(), find);
    ASSERT_TRUE(again);
    EXPECT_EQ(longline.substr(0, 510), driver::itemtext(again, kfindfield));
}

INSTANTIATE_TEST_SUITE_P(Cases, FindPrefill, testing::ValuesIn(prefillcases),
                         [](const testing::TestParamInfo<PrefillCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(FindNext, BeforeAnyFindOpensTheFindDialog) {
    ASSERT_TRUE(startnew());
    type(run.editor, "nothing asked yet");
    presskey(run.main, VK_F3);
    EXPECT_TRUE(waitfind(run.id()));
    EXPECT_TRUE(nobox(run.id()));
}

}  // namespace
