// Replace on a running Hushpad: the modeless Replace dialog's Replace walks the matches and
// replaces them one by one, Replace All replaces them all from the top as one undoable step and
// says how many; both agree on match case and whole word. Only one of the Find and Replace
// dialogs is open at a time, and a read-only note gets no Replace dialog.
#include <gtest/gtest.h>

#include <string>

#include "uitest.h"
#include "../../container/sealednote.h"
#include "../../ui/resource.h"

using namespace uitest;

namespace {

// The Replace dialog's controls (the system's dlgs.h numbers).
constexpr int kreplacefield = 0x481;
constexpr int kwholeword = 0x410;
constexpr int kmatchcase = 0x411;
constexpr int kreplace = 0x400;
constexpr int kreplaceall = 0x401;

// A dialog of process holding control, other than except; null after the wait.
HWND waitdialogwith(DWORD process, int control, HWND except = nullptr) {
    DWORD begin = GetTickCount();
    do {
        HWND dialog = driver::waitdialog(nullptr, process, 200);
        if (dialog && dialog != except && GetDlgItem(dialog, control)) return dialog;
    } while (GetTickCount() - begin < driver::kwait);
    return nullptr;
}

struct ReplaceCase {
    const char* name;
    const char* text;  // CP950, as the tests are compiled
    const char* what;
    const char* with;
    bool matchcase, wholeword;
    const char* replaced;  // the text once every match is replaced
    int count;
};

const ReplaceCase replacecases[] = {
    {"Chinese", "天氣好，天氣很好。天氣", "天氣", "空氣", false, false, "空氣好，空氣很好。空氣",
     3},
    {"IgnoresCase", "Note note NOTE 筆記", "note", "記事", false, false, "記事 記事 記事 筆記", 3},
    {"MatchCase", "Note note NOTE 筆記", "note", "記事", true, false, "Note 記事 NOTE 筆記", 1},
    {"WholeWord", "cat concat cats cat。", "cat", "貓", false, true, "貓 concat cats 貓。", 2},
    {"WholeWordChinese", "中文 中文字 中文", "中文", "漢語", false, true, "漢語 中文字 漢語", 2},
    {"AcrossLines", "一\r\n二一\r\n一", "一", "壹", false, false, "壹\r\n二壹\r\n壹", 3},
    // Only the span from the first match to the last changes: it must land where the matches
    // are, each line break taking one position of the editor.
    {"BetweenOtherLines", "前言\r\n\r\n一二\r\n二一\r\n後記", "一", "壹", false, false,
     "前言\r\n\r\n壹二\r\n二壹\r\n後記", 2},
    // Regression guard: a replacement holding the search text must not be found again.
    {"ReplacementHoldsTheText", "ab ab", "ab", "abab", false, false, "abab abab", 2},
    {"NoMatch", "天氣好", "雨", "雪", false, false, "天氣好", 0},
    // Candidates that overlap are taken from the left, each match once.
    {"OverlappingCandidates", "aaaaa a", "aa", "b", false, false, "bba a", 2},
    {"MatchesAtBothEnds", "端中間端", "端", "頭", false, false, "頭中間頭", 2},
    {"EmptyReplacement", "一-二-三", "-", "", false, false, "一二三", 2},
    {"LongerThanTheMatch", "句。句。", "。", "（句號）", false, false, "句（句號）句（句號）", 2},
};

class ReplaceText : public UiTestWithParam<ReplaceCase> {};

TEST_P(ReplaceText, ReplaceAllUndoInOneStepThenReplaceOneByOne) {
    const ReplaceCase& c = GetParam();
    ASSERT_TRUE(startnew());
    insert(run.editor, c.text);
    ASSERT_EQ(c.text, editortext(run.editor));
    // Replace All starts at the top wherever the caret is.
    SendMessageA(run.editor, EM_SETSEL, -1, -1);
    presskey(run.main, 'H', {VK_CONTROL});
    HWND dialog = waitdialogwith(run.id(), kreplacefield);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(driver::setitemtext(dialog, kfindfield, c.what));
    ASSERT_TRUE(driver::setitemtext(dialog, kreplacefield, c.with));
    if (c.matchcase) driver::click(dialog, kmatchcase);
    if (c.wholeword) driver::click(dialog, kwholeword);

    ASSERT_TRUE(driver::click(dialog, kreplaceall));
    std::string count = "已取代 " + std::to_string(c.count) + " 個項目。";
    std::string seen;
    ASSERT_TRUE(expectbox(run.id(), c.count ? count : "No more matches.", IDOK, &seen)) << seen;
    EXPECT_EQ(c.replaced, editortext(run.editor));
    if (c.count) {
        // One Ctrl+Z gives the whole text back.
        presskey(run.main, 'Z', {VK_CONTROL});
        EXPECT_TRUE(eventually([&] { return editortext(run.editor) == c.text; }))
            << editortext(run.editor);
    }

    // Replace: the first press only finds the first match; each further press replaces the
    // selected match and selects the next; the last one finds no more.
    SendMessageA(run.editor, EM_SETSEL, 0, 0);
    for (int press = 0; press <= c.count; ++press) {
        SCOPED_TRACE(press);
        std::string before = editortext(run.editor);
        ASSERT_TRUE(driver::click(dialog, kreplace));
        if (press == c.count) {
            ASSERT_TRUE(expectbox(run.id(), "No more matches.", IDOK, &seen)) << seen;
        } else if (press == 0) {
            ASSERT_TRUE(eventually([&] {
                DWORD s = 0, e = 0;
                selection(run.editor, s, e);
                return s != e;
            }));
        } else {
            ASSERT_TRUE(eventually([&] { return editortext(run.editor) != before; }));
        }
    }
    EXPECT_EQ(c.replaced, editortext(run.editor));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceText, testing::ValuesIn(replacecases),
                         [](const testing::TestParamInfo<ReplaceCase>& info) {
                             return std::string(info.param.name);
                         });

using ReplaceDialog = UiTest;

TEST_F(ReplaceDialog, FindNextSelectsAndReplaceOnlyReplacesAMatch) {
    ASSERT_TRUE(startnew());
    insert(run.editor, "甲乙甲乙");
    SendMessageA(run.editor, EM_SETSEL, 0, 0);
    presskey(run.main, 'H', {VK_CONTROL});
    HWND dialog = waitdialogwith(run.id(), kreplacefield);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(driver::setitemtext(dialog, kfindfield, "乙"));
    ASSERT_TRUE(driver::setitemtext(dialog, kreplacefield, "丙"));
    ASSERT_TRUE(driver::click(dialog, IDOK));
    EXPECT_TRUE(eventually([&] {
        DWORD s = 0, e = 0;
        selection(run.editor, s, e);
        return s == 1 && e == 2;
    }));
    // A selection that is not a match is left as it is: Replace finds the next match instead.
    SendMessageA(run.editor, EM_SETSEL, 0, 1);
    ASSERT_TRUE(driver::click(dialog, kreplace));
    EXPECT_TRUE(eventually([&] {
        DWORD s = 0, e = 0;
        selection(run.editor, s, e);
        return s == 1 && e == 2;
    }));
    EXPECT_EQ("甲乙甲乙", editortext(run.editor));
}

TEST_F(ReplaceDialog, OneOfFindAndReplaceIsOpenAtATime) {
    ASSERT_TRUE(startnew());
    type(run.editor, "some text");
    presskey(run.main, 'F', {VK_CONTROL});
    HWND find = waitdialogwith(run.id(), kfindfield);
    ASSERT_TRUE(find);
    EXPECT_FALSE(GetDlgItem(find, kreplacefield));
    // The commands, not their keys: with the modeless dialog just opened, Wine (with no window
    // manager) may leave it active when its owner is brought to the front, and the dialog then
    // takes the keystrokes. The keys themselves are pressed on the main window in the tests above.
    choose(run.main, IDM_REPLACE);
    HWND replace = waitdialogwith(run.id(), kreplacefield, find);
    ASSERT_TRUE(replace);
    EXPECT_TRUE(driver::waitgone(find));
    choose(run.main, IDM_FIND);
    HWND again = waitdialogwith(run.id(), kfindfield, replace);
    ASSERT_TRUE(again);
    EXPECT_FALSE(GetDlgItem(again, kreplacefield));
    EXPECT_TRUE(driver::waitgone(replace));
}

TEST_F(ReplaceDialog, ReadOnlyNoteGetsFindButNoReplace) {
    Note note;
    note.text = "locked text";
    note.flags = SealedNote::flagreadonly;
    ASSERT_TRUE(opennote(note, "ro"));
    presskey(run.main, 'H', {VK_CONTROL});
    settle(run.main);
    EXPECT_FALSE(driver::waitdialog(nullptr, run.id(), 500));
    presskey(run.main, 'F', {VK_CONTROL});
    HWND find = waitdialogwith(run.id(), kfindfield);
    ASSERT_TRUE(find);
    EXPECT_FALSE(GetDlgItem(find, kreplacefield));
}

}  // namespace
