// The File menu's commands on a running Hushpad: New, Set or change passphrase, Import text and
// Export text through the common dialogs, the question before a file is replaced, the names the
// save dialogs give, and what the user is told when a file fails them.
#include <gtest/gtest.h>

#include <iterator>

#include "uitest.h"
#include "../../container/sealednote.h"
#include "../../ui/resource.h"
#include "version.h"

using namespace uitest;

namespace {

const char kprefix[] = "Hushpad version " HUSHPAD_VERSION ": ";
const char kreplace[] = "檔案已存在 - 覆蓋嗎?";
const char kunconvertible[] =
    "部分字元無法以 ANSI 編碼儲存。\n是: 以 UTF-8 儲存\n否: 以 ANSI 儲存 (無法轉換的字元會變成 ?)";

void closeandwait(Session& run) {
    ASSERT_TRUE(driver::close(run.main));
    DWORD code = 1;
    ASSERT_TRUE(run.process.wait(driver::kwait, code));
}

// The Linux path of a Windows path on Wine's Z: drive.
std::string linuxpath(std::string path) {
    if (path.compare(0, 2, "Z:") == 0) path.erase(0, 2);
    for (char& c : path)
        if (c == '\\') c = '/';
    if (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

// Runs a shell command line as a process of its own. Wine starts it but cannot wait for it, so
// callers watch for its effect.
bool shell(const std::string& command) {
    driver::Process process;
    return process.start("/bin/sh -c " + driver::quote(command));
}

using NewCommand = UiTest;
using SetPassphrase = UiTest;
using ImportExport = UiTest;
using ImportText = UiTest;
using ExportText = UiTest;
using SaveAsNames = UiTest;
using ExportNames = UiTest;

}  // namespace

TEST_F(NewCommand, ReadOnlyNoteBecomesAnEmptyEditableNewNote) {
    Note locked;
    locked.text = "locked";
    locked.flags = SealedNote::flagreadonly;
    ASSERT_TRUE(opennote(locked, "lock", "locked.exe"));
    ASSERT_TRUE(waittitle(run.main, kprefix + carrier + " [read-only]"));
    // Unmodified: no question.
    choose(run.main, IDM_NEW);
    ASSERT_TRUE(waittitle(run.main, std::string(kprefix) + "<新文件>"));
    EXPECT_TRUE(nobox(run.id()));
    EXPECT_EQ("", editortext(run.editor));
    type(run.editor, "fresh");
    EXPECT_EQ("fresh", editortext(run.editor));

    // Modified now, so New asks; Cancel keeps the text.
    choose(run.main, IDM_NEW);
    ASSERT_TRUE(expectbox(run.id(), "是否儲存修改?", IDCANCEL));
    settle(run.main);
    EXPECT_EQ("fresh", editortext(run.editor));

    // The old passphrase went with the old note: saving asks for a new one.
    std::string other = folder + "fresh.exe";
    choose(run.main, IDM_SAVE);
    ASSERT_TRUE(answerfiledialog(run.id(), other));
    ASSERT_TRUE(answernewpassphrase(run.id(), "new"));
    ASSERT_TRUE(waittitle(run.main, kprefix + other));
    Note saved;
    ASSERT_TRUE(readnote(other, "new", saved));
    EXPECT_EQ("fresh", saved.text);
    EXPECT_EQ(0u, saved.flags & SealedNote::flagreadonly);
    Note old;
    ASSERT_TRUE(readnote(carrier, "lock", old));
    EXPECT_EQ("locked", old.text);
}

TEST_F(SetPassphrase, NextSaveSealsUnderTheNewPassphrase) {
    ASSERT_TRUE(opennote(Note{u8"祕密"}, "old"));
    choose(run.main, IDM_SETPASSPHRASE);
    ASSERT_TRUE(answernewpassphrase(run.id(), "新的"));
    // The text has not changed, but closing must still offer to save the new passphrase.
    driver::close(run.main);
    ASSERT_TRUE(expectbox(run.id(), "是否儲存修改?", IDYES));
    DWORD code = 1;
    ASSERT_TRUE(run.process.wait(driver::kwait, code));

    Note reopened;
    EXPECT_FALSE(readnote(carrier, "old", reopened));
    ASSERT_TRUE(readnote(carrier, "新的", reopened));
    EXPECT_EQ(u8"祕密", reopened.text);
}

// Text the code page holds goes out as the very bytes it came in as, with no question.
TEST_F(ImportExport, AnsiTextRoundTripsThroughTheDialogs) {
    const std::string text = "第一行 line one\r\n許功蓋 second\r\n\r\nlast";
    std::string in = folder + "in.txt";
    std::string out = folder + "out.txt";
    ASSERT_TRUE(driver::writefile(in, text));

    ASSERT_TRUE(startnew());
    choose(run.main, IDM_IMPORTTEXT);
    ASSERT_TRUE(answerfiledialog(run.id(), in));
    settle(run.main);
    EXPECT_EQ(text, editortext(run.editor));
    // Imported text is an unsaved change of the new note.
    EXPECT_EQ(std::string("*") + kprefix + "<新文件>", title(run.main));

    choose(run.main, IDM_EXPORTTEXT);
    ASSERT_TRUE(answerfiledialog(run.id(), out));
    settle(run.main);
    EXPECT_TRUE(nobox(run.id()));
    std::string exported;
    ASSERT_TRUE(driver::readfile(out, exported));
    EXPECT_EQ(text, exported);
}

// Told that the ANSI code page cannot hold some characters and asked to use it anyway, Export
// loses them, and only them, on the way out and back in.
TEST_F(ImportExport, CharactersOutsideTheCodePageDoNotSurviveAnAnsiExport) {
    Note note;
    note.text = u8"한국어 and 中文";
    ASSERT_TRUE(opennote(note, "k"));
    std::string out = folder + "out.txt";

    choose(run.main, IDM_EXPORTTEXT);
    ASSERT_TRUE(answerfiledialog(run.id(), out));
    ASSERT_TRUE(expectbox(run.id(), kunconvertible, IDNO));
    settle(run.main);
    choose(run.main, IDM_IMPORTTEXT);
    ASSERT_TRUE(answerfiledialog(run.id(), out));
    settle(run.main);
    choose(run.main, IDM_SAVE);
    settle(run.main);
    closeandwait(run);

    Note back;
    ASSERT_TRUE(readnote(carrier, "k", back));
    EXPECT_NE(note.text, back.text);
    EXPECT_NE(std::string::npos, back.text.find(u8" and 中文")) << back.text;
}

// A file that cannot be opened is reported, and the note keeps its text. (A read that fails
// once the file is open is a dropped file's case in the drop tests: the open dialog cannot
// reach such a file.)
TEST_F(ImportText, FileHeldOpenElsewhereLeavesTheTextAndSaysSo) {
    std::string busy = folder + "busy.txt";
    ASSERT_TRUE(driver::writefile(busy, "held open elsewhere"));
    HANDLE holder = CreateFileA(busy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);

    ASSERT_TRUE(startnew());
    type(run.editor, "keep me");
    choose(run.main, IDM_IMPORTTEXT);
    ASSERT_TRUE(expectbox(run.id(), "是否儲存修改?", IDNO));
    ASSERT_TRUE(answerfiledialog(run.id(), busy));
    EXPECT_TRUE(expectbox(run.id(), "載入檔案錯誤!"));
    settle(run.main);
    EXPECT_EQ("keep me", editortext(run.editor));
    CloseHandle(holder);
}

// An export that cannot be written is reported; one that fails part-way leaves no partial file.
TEST_F(ExportText, FailedWriteIsReportedAndLeavesNoPartialFile) {
    // Enough text to overflow a 64 KiB file system.
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "a line of text that fills a small disk quickly.\r\n";
    std::string in = folder + "in.txt";
    ASSERT_TRUE(driver::writefile(in, text));
    std::string busy = folder + "busy.txt";
    ASSERT_TRUE(driver::writefile(busy, "held open elsewhere"));
    HANDLE holder = CreateFileA(busy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);

    ASSERT_TRUE(startnew());
    choose(run.main, IDM_IMPORTTEXT);
    ASSERT_TRUE(answerfiledialog(run.id(), in));
    settle(run.main);

    choose(run.main, IDM_EXPORTTEXT);
    ASSERT_TRUE(answerfiledialog(run.id(), busy));
    ASSERT_TRUE(expectbox(run.id(), kreplace, IDYES));
    EXPECT_TRUE(expectbox(run.id(), "儲存檔案錯誤!"));
    CloseHandle(holder);
    std::string kept;
    ASSERT_TRUE(driver::readfile(busy, kept));
    EXPECT_EQ("held open elsewhere", kept);

    // A full disk: a tiny file system mounted for the test (needs root, as CI has).
    std::string small = driver::env("HUSHPAD_BUILD");
    ASSERT_FALSE(small.empty());
    small = driver::windowspath(small + "/testdata/exportfull_mount") + "\\";
    CreateDirectoryA(small.c_str(), nullptr);
    std::string marker = small + "not-mounted";
    ASSERT_TRUE(driver::writefile(marker, ""));
    std::string mountpoint = linuxpath(small);
    ASSERT_TRUE(shell("umount -l '" + mountpoint +
                      "' 2>/dev/null; mount -t tmpfs -o size=64k "
                      "hushpadtest '" +
                      mountpoint + "' || touch '" + mountpoint + "/mount-failed'"));
    DWORD begin = GetTickCount();
    while (driver::fileexists(marker) && GetTickCount() - begin < driver::kwait)
        Sleep(20);
    if (driver::fileexists(small + "mount-failed") || driver::fileexists(marker))
        GTEST_SKIP() << "no tmpfs could be mounted for the full disk (not root?)";
    std::string full = small + "out.txt";
    choose(run.main, IDM_EXPORTTEXT);
    ASSERT_TRUE(answerfiledialog(run.id(), full));
    EXPECT_TRUE(expectbox(run.id(), "儲存檔案錯誤!"));
    EXPECT_FALSE(driver::fileexists(full));
    shell("umount -l '" + mountpoint + "'");
    begin = GetTickCount();
    while (!driver::fileexists(marker) && GetTickCount() - begin < driver::kwait)
        Sleep(20);
}

namespace {

// Reads path, or "<none>" when there is no such file.
std::string contents(const std::string& path) {
    std::string bytes;
    return driver::readfile(path, bytes) ? bytes : "<none>";
}

}  // namespace

// Regression: Export replaced an existing file without a question.
TEST_F(ExportText, ReplacesAnExistingFileOnlyWhenTheUserSaysSo) {
    std::string out = folder + "out.txt";
    ASSERT_TRUE(driver::writefile(out, "older"));

    ASSERT_TRUE(startnew());
    type(run.editor, "newer");
    // No: back to the dialog, the file untouched; Cancel there ends the command.
    choose(run.main, IDM_EXPORTTEXT);
    ASSERT_TRUE(answerfiledialog(run.id(), out));
    ASSERT_TRUE(expectbox(run.id(), kreplace, IDNO));
    EXPECT_EQ("older", contents(out));
    ASSERT_TRUE(cancelfiledialog(run.id()));
    settle(run.main);
    EXPECT_TRUE(nobox(run.id()));
    EXPECT_EQ("older", contents(out));

    // No, then the same name again and Yes: replaced.
    choose(run.main, IDM_EXPORTTEXT);
    ASSERT_TRUE(answerfiledialog(run.id(), out));
    ASSERT_TRUE(expectbox(run.id(), kreplace, IDNO));
    ASSERT_TRUE(answerfiledialog(run.id(), out));
    ASSERT_TRUE(expectbox(run.id(), kreplace, IDYES));
    settle(run.main);
    EXPECT_TRUE(nobox(run.id()));
    EXPECT_EQ("newer", contents(out));
}

// Every save dialog asks before it replaces a file, and No lets the user choose another name.
struct ReplaceCase {
    const char* name;
    int command;
    const char* taken;  // the existing file, in the test folder
    const char* other;  // the name chosen next
    bool carrier;       // a note is written (after the new-passphrase dialog)
};

const ReplaceCase replacecases[] = {
    // Regression: No ended Save As instead of going back to the dialog.
    {"SaveAs", IDM_SAVEAS, "taken.exe", "other.exe", true},
    {"SaveAsReadOnly", IDM_SAVEASREADONLY, "taken.exe", "other.exe", true},
    {"ExportText", IDM_EXPORTTEXT, "taken.txt", "other.txt", false},
};

class ReplaceQuestion : public UiTestWithParam<ReplaceCase> {};

TEST_P(ReplaceQuestion, NoGoesBackToTheDialogForAnotherName) {
    const ReplaceCase& c = GetParam();
    std::string taken = folder + c.taken;
    std::string other = folder + c.other;
    ASSERT_TRUE(driver::writefile(taken, "keep me"));

    ASSERT_TRUE(startnew());
    type(run.editor, "the note");
    choose(run.main, c.command);
    ASSERT_TRUE(answerfiledialog(run.id(), taken));
    ASSERT_TRUE(expectbox(run.id(), kreplace, IDNO));
    ASSERT_TRUE(answerfiledialog(run.id(), other));
    if (c.carrier) {
        ASSERT_TRUE(answernewpassphrase(run.id(), "pw"));
        const char* mark = c.command == IDM_SAVEASREADONLY ? " [read-only]" : "";
        ASSERT_TRUE(waittitle(run.main, kprefix + other + mark));
        Note note;
        ASSERT_TRUE(readnote(other, "pw", note));
        EXPECT_EQ("the note", note.text);
    } else {
        settle(run.main);
        EXPECT_EQ("the note", contents(other));
    }
    EXPECT_TRUE(nobox(run.id()));
    EXPECT_EQ("keep me", contents(taken));
}

INSTANTIATE_TEST_SUITE_P(Commands, ReplaceQuestion, testing::ValuesIn(replacecases),
                         [](const testing::TestParamInfo<ReplaceCase>& info) {
                             return std::string(info.param.name);
                         });

// The name typed into a save dialog and the file that command writes under it.
struct NameCase {
    const char* typed;
    const char* written;
};

// Regression: "notes v1.2" was written as it is, so the carrier did not start on a double-click.
TEST_F(SaveAsNames, EveryCarrierEndsInExe) {
    const NameCase cases[] = {
        {"plain", "plain.exe"},           {"notes v1.2", "notes v1.2.exe"},
        {"letter.txt", "letter.txt.exe"}, {"LOUD.EXE", "LOUD.EXE"},
        {"mixed.Exe", "mixed.Exe"},
    };
    ASSERT_TRUE(startnew());
    type(run.editor, "named");
    bool first = true;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string written = folder + c.written;
        choose(run.main, IDM_SAVEAS);
        ASSERT_TRUE(answerfiledialog(run.id(), folder + c.typed));
        if (first) {
            ASSERT_TRUE(answernewpassphrase(run.id(), "pw"));
        }
        first = false;
        ASSERT_TRUE(waittitle(run.main, kprefix + written));
        Note note;
        EXPECT_TRUE(readnote(written, "pw", note));
    }
    // Nothing else was written: the program and one carrier for each name.
    EXPECT_EQ(static_cast<int>(std::size(cases)), driver::countfiles(folder, "*") - 1);
}

TEST_F(ExportNames, OnlyANameWithoutExtensionGetsTxt) {
    const NameCase cases[] = {
        {"plain", "plain.txt"},
        {"notes v1.2", "notes v1.2"},
        {"LOUD.TXT", "LOUD.TXT"},
        // Regression: the trail byte 0x5C of 功 was taken for a backslash, so the extension
        // before it went unseen and ".txt" was added.
        {"a.b功c", "a.b功c"},
        {"功課", "功課.txt"},
    };
    ASSERT_TRUE(startnew());
    type(run.editor, "named");
    for (const NameCase& c : cases) {
        SCOPED_TRACE(utf8(c.typed));
        choose(run.main, IDM_EXPORTTEXT);
        ASSERT_TRUE(answerfiledialog(run.id(), folder + c.typed));
        settle(run.main);
        EXPECT_TRUE(nobox(run.id()));
        EXPECT_EQ("named", contents(folder + c.written));
    }
    // Nothing else was written: the program and one file for each name.
    EXPECT_EQ(static_cast<int>(std::size(cases)), driver::countfiles(folder, "*") - 1);
}
