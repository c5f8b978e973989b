// Save onto a carrier that was written elsewhere while its window had it open (by hushpad-cli,
// by a copy of another carrier put over it, by a second window): the window asks before it
// replaces it, and each answer does what it says, so nothing is lost without the user's word. A
// carrier that has gone is written anew without a question.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <string>

#include "../../ui/resource.h"
#include "driver.h"
#include "uitest.h"
#include "version.h"

using namespace uitest;

namespace {

const char kpassphrase[] = "elsewhere";
const char kquestion[] =
    "載體檔案已在別處被修改 (另一個視窗、hushpad-cli、另一台電腦或備份還原)。\n"
    "是: 仍然覆蓋\n否: 另存新檔\n取消: 不儲存";
const char kprefix[] = "Hushpad version " HUSHPAD_VERSION ": ";

LRESULT sendto(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wparam, lparam, SMTO_NORMAL, driver::kwait, &result);
    return static_cast<LRESULT>(result);
}

// Types text at the end of the editor.
void append(HWND editor, const std::string& text) {
    sendto(editor, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    type(editor, text);
}

// Runs the Windows build of hushpad-cli with arguments and input as its standard input; its exit
// code, or 0xDEADBEEF when it did not run to its end.
DWORD runcli(const std::string& folder, const std::string& arguments, const std::string& input) {
    std::string answers = folder + "answers.txt";
    if (!driver::writefile(answers, input)) return 0xDEADBEEF;
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE in = CreateFileA(answers.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherited,
                            OPEN_EXISTING, 0, nullptr);
    HANDLE out =
        CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = out;
    std::string line =
        driver::quote(driver::windowspath(driver::env("HUSHPAD_BUILD")) + "\\hushpad-cli.exe") +
        " " + arguments;
    PROCESS_INFORMATION info = {};
    DWORD code = 0xDEADBEEF;
    if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       nullptr, &startup, &info)) {
        if (WaitForSingleObject(info.hProcess, driver::kwait) == WAIT_OBJECT_0)
            GetExitCodeProcess(info.hProcess, &code);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    CloseHandle(in);
    CloseHandle(out);
    DeleteFileA(answers.c_str());
    return code;
}

// What writes the carrier while the window has it open.
enum class Change { cli, copiedover, samesizeandtime, otherwindow, deleted };

struct ChangeCase {
    const char* name;
    Change change;
    int answer;  // to the question; 0: none expected
};

const ChangeCase cases[] = {
    {"CliYesReplaces", Change::cli, IDYES},
    {"CliNoSavesAsAnotherFile", Change::cli, IDNO},
    {"CliCancelWritesNothing", Change::cli, IDCANCEL},
    {"CopiedOverYesReplaces", Change::copiedover, IDYES},
    {"CopiedOverCancelWritesNothing", Change::copiedover, IDCANCEL},
    // Only the trailer's bytes tell this one from the carrier the window read.
    {"SameSizeAndTimeNoSavesAsAnotherFile", Change::samesizeandtime, IDNO},
    // The report: a second window saved "BBB", then the first one's save of "AAA" took its place.
    {"OtherWindowNoSavesAsAnotherFile", Change::otherwindow, IDNO},
    {"OtherWindowYesReplaces", Change::otherwindow, IDYES},
    {"DeletedIsWrittenAnewWithoutAQuestion", Change::deleted, 0},
};

class ChangedElsewhere : public UiTestWithParam<ChangeCase> {
protected:
    // Writes the carrier the way c says; the carrier's text afterwards goes to changed.
    void change(Change how, std::string& changed) {
        switch (how) {
        case Change::cli: {
            std::string input = folder + "input.txt";
            ASSERT_TRUE(driver::writefile(input, "written by hushpad-cli\n"));
            ASSERT_EQ(0u, runcli(folder,
                                 "write " + driver::quote(carrier) + " -i " + driver::quote(input) +
                                     " --passphrase-fd 0",
                                 std::string(kpassphrase) + "\n"));
            break;
        }
        case Change::copiedover:
        case Change::samesizeandtime: {
            // The other carrier's text has the same length, so the files have the same size.
            std::string other = folder + "other.exe";
            ASSERT_TRUE(makecarrier(exe, other, kpassphrase, Note{u8"FIRST LINE"}));
            WIN32_FILE_ATTRIBUTE_DATA before{}, after{};
            ASSERT_TRUE(GetFileAttributesExA(carrier.c_str(), GetFileExInfoStandard, &before));
            ASSERT_TRUE(CopyFileA(other.c_str(), carrier.c_str(), FALSE));
            if (how == Change::samesizeandtime) {
                HANDLE file = CreateFileA(carrier.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                          OPEN_EXISTING, 0, nullptr);
                ASSERT_NE(INVALID_HANDLE_VALUE, file);
                EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &before.ftLastWriteTime));
                CloseHandle(file);
                ASSERT_TRUE(GetFileAttributesExA(carrier.c_str(), GetFileExInfoStandard, &after));
                ASSERT_EQ(before.nFileSizeLow, after.nFileSizeLow);
                ASSERT_EQ(0, CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime));
            }
            break;
        }
        case Change::otherwindow: {
            // Started on the carrier directly, past the hand-over's check, as a second computer
            // would open it from a synced folder.
            Session second;
            ASSERT_TRUE(
                second.process.start(driver::quote(exe) + " " + driver::quote("-edit:" + carrier)));
            ASSERT_TRUE(answerpassphrase(second.id(), kpassphrase));
            second.main = waitmain(second.id());
            ASSERT_TRUE(second.main);
            append(editorof(second.main), "\nBBB");
            choose(second.main, IDM_SAVE);
            settle(second.main);
            EXPECT_TRUE(nobox(second.id())) << "its own carrier is unchanged since it read it";
            ASSERT_TRUE(driver::close(second.main));
            DWORD code = 1;
            ASSERT_TRUE(second.process.wait(driver::kwait, code));
            break;
        }
        case Change::deleted:
            ASSERT_TRUE(DeleteFileA(carrier.c_str()));
            changed.clear();
            return;
        }
        Note note;
        ASSERT_TRUE(readnote(carrier, kpassphrase, note));
        changed = note.text;
    }
};

TEST_P(ChangedElsewhere, SaveAsksAndEachAnswerDoesWhatItSays) {
    const ChangeCase& c = GetParam();
    ASSERT_TRUE(opennote(Note{u8"first line"}, kpassphrase));
    append(run.editor, "\nAAA");
    const std::string mine = "first line\r\nAAA";
    std::string changed;
    change(c.change, changed);
    if (HasFatalFailure()) return;
    EXPECT_NE(mine, changed);

    choose(run.main, IDM_SAVE);
    std::string seen;
    if (c.answer) {
        ASSERT_TRUE(expectbox(run.id(), kquestion, c.answer, &seen)) << utf8(seen);
    }
    Note stored;
    switch (c.answer) {
    case 0:
    case IDYES:
        settle(run.main);
        EXPECT_TRUE(nobox(run.id()));
        ASSERT_TRUE(readnote(carrier, kpassphrase, stored));
        EXPECT_EQ(mine, stored.text);
        EXPECT_FALSE(sendto(run.editor, EM_GETMODIFY));
        // The carrier the window wrote is what it compares with from now on.
        append(run.editor, "\nCCC");
        choose(run.main, IDM_SAVE);
        settle(run.main);
        EXPECT_TRUE(nobox(run.id())) << "asked again after its own save";
        ASSERT_TRUE(readnote(carrier, kpassphrase, stored));
        EXPECT_EQ(mine + "\r\nCCC", stored.text);
        break;
    case IDNO: {
        std::string elsewhere = folder + "saved elsewhere.exe";
        ASSERT_TRUE(answerfiledialog(run.id(), elsewhere));
        EXPECT_TRUE(waittitle(run.main, kprefix + elsewhere));
        ASSERT_TRUE(readnote(elsewhere, kpassphrase, stored));
        EXPECT_EQ(mine, stored.text);
        ASSERT_TRUE(readnote(carrier, kpassphrase, stored));
        EXPECT_EQ(changed, stored.text);
        break;
    }
    case IDCANCEL:
        settle(run.main);
        EXPECT_TRUE(nobox(run.id()));
        ASSERT_TRUE(readnote(carrier, kpassphrase, stored));
        EXPECT_EQ(changed, stored.text);
        EXPECT_EQ(mine, editortext(run.editor));
        EXPECT_TRUE(sendto(run.editor, EM_GETMODIFY)) << "the text still waits to be saved";
        // Nothing was learnt from the refusal: the next Save asks again.
        choose(run.main, IDM_SAVE);
        EXPECT_TRUE(expectbox(run.id(), kquestion, IDCANCEL));
        break;
    }
    EXPECT_EQ(0, driver::countfiles(folder, "Hushpad-*.tmp"));
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedElsewhere, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<ChangeCase>& info) {
                             return std::string(info.param.name);
                         });

// Save As onto another file asks nothing, whatever happened to the note's own carrier.
using SaveAsElsewhere = UiTest;

TEST_F(SaveAsElsewhere, AsksNothingWhenTheOwnCarrierChanged) {
    ASSERT_TRUE(opennote(Note{u8"first line"}, kpassphrase));
    append(run.editor, "\nAAA");
    std::string other = folder + "other.exe";
    ASSERT_TRUE(makecarrier(exe, other, kpassphrase, Note{u8"FIRST LINE"}));
    ASSERT_TRUE(CopyFileA(other.c_str(), carrier.c_str(), FALSE));
    std::string target = folder + "target.exe";
    choose(run.main, IDM_SAVEAS);
    ASSERT_TRUE(answerfiledialog(run.id(), target));
    EXPECT_TRUE(waittitle(run.main, kprefix + target));
    EXPECT_TRUE(nobox(run.id()));
    Note stored;
    ASSERT_TRUE(readnote(target, kpassphrase, stored));
    EXPECT_EQ("first line\r\nAAA", stored.text);
}

}  // namespace
