// Long texts on a running Hushpad: Replace All with many matches over a span long enough that the
// result goes into a new editor control, with Undo and Redo walking one history through it, and
// New after a long note. The texts are just long enough for that road (more than 64 K
// characters): Wine's control takes seconds for anything much longer.
#include <gtest/gtest.h>

#include <string>

#include "uitest.h"
#include "../../ui/resource.h"

using namespace uitest;

namespace {

constexpr int kreplacefield = 0x481;
constexpr int kreplaceall = 0x401;

// Every match of what in text, from the left and never overlapping, replaced by with.
std::string reference(const std::string& text, const std::string& what, const std::string& with) {
    std::string out;
    size_t at = 0;
    for (size_t hit; (hit = text.find(what, at)) != std::string::npos; at = hit + what.size())
        out += text.substr(at, hit - at) + with;
    return out + text.substr(at);
}

// 1,200 lines of about 90 characters, "key" three times in each, CR LF between them.
std::string longtext() {
    std::string text;
    for (int line = 0; line < 1200; ++line) {
        if (line) text += "\r\n";
        text += "key " + std::to_string(line) + " the quick brown fox keys the lazy dog " +
                std::string(30, 'x') + " key";
    }
    return text;
}

// The main window's editor as it is now (Replace All and Undo may have put another one there).
std::string shown(HWND main) {
    return editortext(editorof(main));
}

// Replace All of every "key" in the long text by with, from the real Replace dialog, which is
// closed again.
void replaceall(const Session& run, const char* with) {
    presskey(run.main, 'H', {VK_CONTROL});
    HWND dialog = nullptr;
    ASSERT_TRUE(eventually([&] {
        dialog = driver::waitdialog(nullptr, run.id(), 200);
        return dialog && GetDlgItem(dialog, kreplacefield);
    }));
    ASSERT_TRUE(driver::setitemtext(dialog, kfindfield, "key"));
    ASSERT_TRUE(driver::setitemtext(dialog, kreplacefield, with));
    ASSERT_TRUE(driver::click(dialog, kreplaceall));
    std::string seen;
    ASSERT_TRUE(expectbox(run.id(), "已取代 3600 個項目。", IDOK, &seen)) << seen;
    ASSERT_TRUE(driver::click(dialog, IDCANCEL));
    ASSERT_TRUE(driver::waitgone(dialog));
}

class LongText : public UiTest {};

TEST_F(LongText, ReplaceAllWithManyMatchesUndoesAndRedoesAsOneHistory) {
    const std::string text = longtext();
    const std::string replaced = reference(text, "key", "lock!");
    ASSERT_TRUE(startnew());
    insert(run.editor, text);
    ASSERT_EQ(text, shown(run.main));

    ASSERT_NO_FATAL_FAILURE(replaceall(run, "lock!"));
    EXPECT_TRUE(shown(run.main) == replaced) << "the same text as the reference replacement";
    EXPECT_NE(editorof(run.main), run.editor) << "the result went into a new control";

    // One history: the typing after Replace All, then Replace All itself, then forward again.
    SendMessageA(editorof(run.main), EM_SETSEL, -1, -1);
    presskey(run.main, 'Q');
    ASSERT_TRUE(eventually([&] { return shown(run.main) == replaced + "q"; }));
    const struct {
        const char* name;
        WORD key;
        bool shift;
        std::string expected;
    } steps[] = {
        {"undo the typing", 'Z', false, replaced},
        {"undo Replace All", 'Z', false, text},
        {"redo Replace All", 'Y', false, replaced},
        {"redo the typing (Ctrl+Shift+Z)", 'Z', true, replaced + "q"},
        {"undo the typing again", 'Z', false, replaced},
        {"undo Replace All again", 'Z', false, text},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.shift)
            presskey(run.main, step.key, {VK_CONTROL, VK_SHIFT});
        else
            presskey(run.main, step.key, {VK_CONTROL});
        EXPECT_TRUE(eventually([&] { return shown(run.main) == step.expected; }));
    }
    // An edit after going back starts a new future: Redo has nothing left to bring back.
    SendMessageA(editorof(run.main), EM_SETSEL, 0, 0);
    presskey(run.main, 'W');
    ASSERT_TRUE(eventually([&] { return shown(run.main) == "w" + text; }));
    presskey(run.main, 'Y', {VK_CONTROL});
    settle(run.main);
    EXPECT_TRUE(shown(run.main) == "w" + text);
    // The window holds the one editor it shows, and the hidden ones of the history.
    EXPECT_TRUE(IsWindowVisible(editorof(run.main)));
}

// New starts a history of its own: Undo after it never brings back a note from before, not even
// the one a Replace All left in a control of its own.
TEST_F(LongText, NewAfterReplaceAllForgetsTheHistory) {
    const std::string text = longtext();
    ASSERT_TRUE(startnew());
    insert(run.editor, text);
    ASSERT_NO_FATAL_FAILURE(replaceall(run, "k"));
    // A short text in the Replace All control, so New empties it in place.
    SendMessageA(editorof(run.main), EM_SETSEL, 0, -1);
    presskey(run.main, 'X');
    ASSERT_TRUE(eventually([&] { return shown(run.main) == "x"; }));
    choose(run.main, IDM_NEW);
    ASSERT_TRUE(expectbox(run.id(), "是否儲存修改?", IDNO));
    ASSERT_TRUE(eventually([&] { return shown(run.main).empty(); }));
    HWND fresh = editorof(run.main);
    for (int press = 0; press < 3; ++press) {
        presskey(run.main, 'Z', {VK_CONTROL});
        settle(run.main);
    }
    EXPECT_EQ(fresh, editorof(run.main)) << "Undo went back to a control from before New";
    EXPECT_EQ("", shown(run.main));
}

TEST_F(LongText, NewAfterALongNoteLeavesAnEmptyEditableUnmodifiedEditor) {
    const struct {
        const char* name;
        bool modified;
    } cases[] = {{"unmodified: no question", false}, {"modified: the question, No", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startnew());
        insert(run.editor, longtext());
        if (!c.modified) SendMessageA(run.editor, EM_SETMODIFY, FALSE, 0);
        choose(run.main, IDM_NEW);
        if (c.modified) {
            std::string seen;
            ASSERT_TRUE(expectbox(run.id(), "是否儲存修改?", IDNO, &seen)) << seen;
        }
        settle(run.main);
        EXPECT_TRUE(nobox(run.id()));
        HWND editor = editorof(run.main);
        EXPECT_EQ("", editortext(editor));
        EXPECT_FALSE(SendMessageA(editor, EM_GETMODIFY, 0, 0));
        EXPECT_FALSE(GetWindowLongA(editor, GWL_STYLE) & ES_READONLY);
        presskey(run.main, 'A');
        EXPECT_TRUE(eventually([&] { return editortext(editorof(run.main)) == "a"; }));
        run.process.kill();
    }
}

}  // namespace
