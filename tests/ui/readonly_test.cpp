// Save As Read-only: the note and its editor become read-only, the title says so, Save is
// refused, and a save that fails leaves the note as editable as it was. Ctrl+S does nothing
// where Save cannot run.
#include <gtest/gtest.h>

#include "uitest.h"
#include "../../container/sealednote.h"
#include "../../ui/resource.h"
#include "version.h"

using namespace uitest;

namespace {

const char kprefix[] = "Hushpad version " HUSHPAD_VERSION ": ";

using SaveAsReadOnly = UiTest;
using SaveShortcut = UiTest;

}  // namespace

TEST_F(SaveAsReadOnly, LocksTheNoteAndRefusesSave) {
    carrier = folder + "frozen";

    ASSERT_TRUE(startnew());
    type(run.editor, "frozen text");
    choose(run.main, IDM_SAVEASREADONLY);
    // No extension typed: the carrier gets ".exe".
    ASSERT_TRUE(answerfiledialog(run.id(), carrier));
    carrier += ".exe";
    ASSERT_TRUE(answernewpassphrase(run.id(), "ro"));
    ASSERT_TRUE(waittitle(run.main, kprefix + carrier + " [read-only]"));
    type(run.editor, "typed later");
    EXPECT_EQ("frozen text", editortext(run.editor));

    Note note;
    ASSERT_TRUE(readnote(carrier, "ro", note));
    EXPECT_EQ("frozen text", note.text);
    EXPECT_EQ(SealedNote::flagreadonly, note.flags & SealedNote::flagreadonly);

    // Refused whichever road the command comes by: a posted one does nothing, as Ctrl+S.
    choose(run.main, IDM_SAVE);
    settle(run.main);
    EXPECT_TRUE(nobox(run.id()));
    driver::close(run.main);
    DWORD code = 1;
    ASSERT_TRUE(run.process.wait(driver::kwait, code));

    Session again;
    ASSERT_TRUE(opencarrier(again, carrier, "ro"));
    EXPECT_TRUE(waittitle(again.main, kprefix + carrier + " [read-only]"));
    type(again.editor, "more");
    EXPECT_EQ("frozen text", editortext(again.editor));
}

// Regression: a failed Save As Read-only used to leave the note flagged read-only while the
// editor and the title stayed editable, so the File menu grayed Save for an editable note.
TEST_F(SaveAsReadOnly, FailedSaveLeavesTheNoteEditable) {
    std::string busy = folder + "busy.exe";
    ASSERT_TRUE(driver::writefile(busy, "held open"));
    // Held open without sharing, so the finished carrier cannot take its place (as root too).
    HANDLE holder = CreateFileA(busy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);

    LocalWindow window;
    ASSERT_TRUE(window.main);
    DWORD self = GetCurrentProcessId();
    type(window.editor, "still editable");
    choose(window.main, IDM_SAVEASREADONLY);
    ASSERT_TRUE(answerfiledialog(self, busy));
    ASSERT_TRUE(expectbox(self, "檔案已存在 - 覆蓋嗎?", IDYES));
    ASSERT_TRUE(answernewpassphrase(self, "ro"));
    ASSERT_TRUE(expectbox(self, "儲存檔案錯誤!"));
    CloseHandle(holder);
    settle(window.main);

    // Still the new note, with its text unsaved.
    EXPECT_EQ(std::string("*") + kprefix + "<新文件>", title(window.main));
    type(window.editor, "!");
    EXPECT_EQ("still editable!", editortext(window.editor));
    HMENU file = openmenubar(window.main, 0);
    ASSERT_TRUE(file);
    for (UINT id : {IDM_SAVE, IDM_SAVEAS, IDM_SAVEASREADONLY, IDM_IMPORTTEXT, IDM_SETPASSPHRASE})
        EXPECT_FALSE(grayed(file, id)) << id;
    closemenus(window.main);
    std::string held;
    ASSERT_TRUE(driver::readfile(busy, held));
    EXPECT_EQ("held open", held);
}

// Ctrl+S acts only where Save can run: on an empty or a read-only text it does nothing at all,
// not even an error box. Each press is followed by Ctrl+F, whose Find dialog shows that the
// keys before it have been handled.
TEST_F(SaveShortcut, DoesNothingWhereSaveCannotRun) {
    Note locked;
    locked.text = "locked";
    locked.flags = SealedNote::flagreadonly;
    ASSERT_TRUE(makenote(locked, "lock", "locked.exe"));

    struct Case {
        const char* name;
        bool readonly;
    };
    for (const Case& c : {Case{"empty new document", false}, Case{"read-only note", true}}) {
        SCOPED_TRACE(c.name);
        Session each;
        ASSERT_TRUE(c.readonly ? opencarrier(each, carrier, "lock") : start(each, exe));
        presskey(each.main, 'S', {VK_CONTROL});
        presskey(each.main, 'F', {VK_CONTROL});
        HWND find = driver::waitdialog(nullptr, each.id());
        ASSERT_TRUE(find);
        EXPECT_TRUE(GetDlgItem(find, kfindfield)) << "a dialog other than Find came up";
        EXPECT_TRUE(nobox(each.id()));
    }

    // The same keys reach Save once there is something to save.
    ASSERT_TRUE(startnew());
    type(run.editor, "now");
    presskey(run.main, 'S', {VK_CONTROL});
    ASSERT_TRUE(cancelfiledialog(run.id()));
}
