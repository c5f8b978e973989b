// A note typed into a new document, saved into a carrier and opened again from a fresh start of
// that carrier: text, passphrase, window size and maximised state survive, and the temporary
// copy the carrier hands over to is gone once its window closes.
#include <gtest/gtest.h>

#include "uitest.h"
#include "../../container/sealednote.h"
#include "../../ui/resource.h"
#include "version.h"

using namespace uitest;

namespace {

const char kprefix[] = "Hushpad version " HUSHPAD_VERSION ": ";

// Saves the editor's text of a new document into carrier through Save (which runs Save As).
void savenew(Session& run, const std::string& carrier, const std::string& passphrase) {
    choose(run.main, IDM_SAVE);
    ASSERT_TRUE(answerfiledialog(run.id(), carrier));
    ASSERT_TRUE(answernewpassphrase(run.id(), passphrase));
    ASSERT_TRUE(waittitle(run.main, kprefix + carrier));
}

void closeandwait(Session& run) {
    ASSERT_TRUE(driver::close(run.main));
    DWORD code = 1;
    ASSERT_TRUE(run.process.wait(driver::kwait, code));
    EXPECT_EQ(0u, code);
}

using NewDocumentSave = UiTest;
using StoredGeometry = UiTest;

}  // namespace

TEST_F(NewDocumentSave, OpensAgainFromTheCarrierWithItsTextAndSize) {
    carrier = folder + "note.exe";
    ASSERT_TRUE(driver::writefile(carrier, "an older file of that name"));

    ASSERT_TRUE(startnew());
    EXPECT_EQ(std::string(kprefix) + "<新文件>", title(run.main));
    RECT outer{}, desktop{};
    GetWindowRect(run.main, &outer);
    GetWindowRect(GetDesktopWindow(), &desktop);
    EXPECT_EQ(480, outer.right - outer.left);
    EXPECT_EQ(320, outer.bottom - outer.top);
    EXPECT_EQ(desktop.right / 2 - 240, outer.left);
    EXPECT_EQ(desktop.bottom / 2 - 160, outer.top);

    type(run.editor, "First line\nsecond line\n");
    insert(run.editor, "中文筆記：許功蓋");
    // A size of the user's own, which the carrier must bring back.
    SetWindowPos(run.main, nullptr, 0, 0, 640, 452, SWP_NOMOVE | SWP_NOZORDER);

    choose(run.main, IDM_SAVE);
    ASSERT_TRUE(answerfiledialog(run.id(), carrier));
    ASSERT_TRUE(expectbox(run.id(), "檔案已存在 - 覆蓋嗎?", IDYES));
    ASSERT_TRUE(answernewpassphrase(run.id(), "s3cret 密碼"));
    ASSERT_TRUE(waittitle(run.main, kprefix + carrier));

    const std::string text = u8"First line\r\nsecond line\r\n中文筆記：許功蓋";
    Note note;
    ASSERT_TRUE(readnote(carrier, "s3cret 密碼", note));
    EXPECT_EQ(text, note.text);
    EXPECT_EQ(640u, note.width);
    EXPECT_EQ(452u, note.height);
    EXPECT_EQ(0u, note.flags);
    closeandwait(run);

    Session again;
    ASSERT_TRUE(opencarrier(again, carrier, "s3cret 密碼"));
    EXPECT_TRUE(waittitle(again.main, kprefix + carrier));
    EXPECT_EQ(cp950(text), editortext(again.editor));
    SIZE size = outersize(again.main);
    EXPECT_EQ(640, size.cx);
    EXPECT_EQ(452, size.cy);
    EXPECT_FALSE(IsZoomed(again.main));

    std::string copy = imagepath(again);
    ASSERT_FALSE(copy.empty());
    EXPECT_NE(carrier, copy);
    closeandwait(again);
    EXPECT_TRUE(waitfilegone(copy)) << copy;
    EXPECT_TRUE(driver::fileexists(carrier));
}

TEST_F(NewDocumentSave, NoteSavedMaximizedOpensMaximized) {
    carrier = folder + "wide.exe";

    ASSERT_TRUE(startnew());
    type(run.editor, "full screen");
    // What the window returns to when restored is stored, not the maximised size.
    SIZE normal = outersize(run.main);
    ShowWindow(run.main, SW_MAXIMIZE);
    DWORD begin = GetTickCount();
    while (!IsZoomed(run.main) && GetTickCount() - begin < driver::kwait)
        Sleep(20);
    ASSERT_TRUE(IsZoomed(run.main));
    savenew(run, carrier, "max");
    closeandwait(run);

    Note note;
    ASSERT_TRUE(readnote(carrier, "max", note));
    EXPECT_EQ(SealedNote::flagmaximized, note.flags);
    EXPECT_EQ(static_cast<uint32_t>(normal.cx), note.width);
    EXPECT_EQ(static_cast<uint32_t>(normal.cy), note.height);

    Session again;
    ASSERT_TRUE(opencarrier(again, carrier, "max"));
    begin = GetTickCount();
    while (!IsZoomed(again.main) && GetTickCount() - begin < driver::kwait)
        Sleep(20);
    EXPECT_TRUE(IsZoomed(again.main));
    closeandwait(again);
}

TEST_F(NewDocumentSave, TextAtTheEditorLimitSavesAndOpensAgain) {
    // 65,536 lines of 63 characters and a line break: 4,194,304 characters in the editor, which
    // counts a line break as one.
    std::string line = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.\r\n";
    std::string text;
    text.reserve(line.size() * 65536);
    for (int i = 0; i < 65536; ++i)
        text += line;
    std::string source = folder + "big.txt";
    ASSERT_TRUE(driver::writefile(source, text));
    carrier = folder + "big.exe";

    ASSERT_TRUE(startnew());
    choose(run.main, IDM_IMPORTTEXT);
    ASSERT_TRUE(answerfiledialog(run.id(), source));
    savenew(run, carrier, "big");
    closeandwait(run);

    Note note;
    ASSERT_TRUE(readnote(carrier, "big", note));
    EXPECT_TRUE(note.text == text) << note.text.size() << " bytes";

    Session again;
    ASSERT_TRUE(opencarrier(again, carrier, "big"));
    EXPECT_TRUE(editortext(again.editor) == text);
    closeandwait(again);
}

// A side the note does not store (0) takes its default, each side on its own.
TEST_F(StoredGeometry, EachMissingSideDefaultsOnItsOwn) {
    struct Case {
        uint32_t width, height;
        LONG shownwidth, shownheight;
    };
    for (const Case& c : {Case{0, 746, 480, 746}, Case{1032, 0, 1032, 320}}) {
        SCOPED_TRACE(c.width);
        Note note;
        note.text = "sized";
        note.width = c.width;
        note.height = c.height;
        ASSERT_TRUE(makenote(note, "size", "size" + std::to_string(c.width) + ".exe"));
        Session each;
        ASSERT_TRUE(opencarrier(each, carrier, "size"));
        SIZE size = outersize(each.main);
        EXPECT_EQ(c.shownwidth, size.cx);
        EXPECT_EQ(c.shownheight, size.cy);
        closeandwait(each);
    }
}
