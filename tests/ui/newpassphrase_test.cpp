// The new-passphrase dialog on a running Hushpad, reached by Save As of a new note and by
// 設定或變更密碼: owned by the main window, which stays disabled under it, and refusing entries
// that would make a key nobody can type again.
#include <gtest/gtest.h>

#include "uitest.h"
#include "../../ui/resource.h"

using namespace uitest;

namespace {

const char newcaption[] = "Hushpad: 輸入密碼";

// Sets a field the way the keyboard fills it: as UTF-16, so a character outside the ANSI code
// page reaches the control whole.
bool setwide(HWND dialog, int id, const wchar_t* text) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(GetDlgItem(dialog, id), WM_SETTEXT, 0,
                               reinterpret_cast<LPARAM>(text), SMTO_NORMAL, driver::kwait,
                               &result) &&
           result;
}

// The passphrase dialogs had no owner: the main window stayed usable under them and a second
// Save As could start while one was open. Empty or inexact new passphrases were taken.
using NewPassphraseDialog = UiTest;

TEST_F(NewPassphraseDialog, OwnedByTheMainWindowAndRefusesUnusableEntries) {
    static const struct {
        const char* name;
        int command;
        bool filedialog;  // Save As asks for the file first
    } roads[] = {
        {"Save As of a new note", IDM_SAVEAS, true},
        {"設定或變更密碼", IDM_SETPASSPHRASE, false},
    };
    static const struct {
        const wchar_t* entry;
        const char* message;
    } refused[] = {
        {L"", "密碼不能是空白的!"},
        {L"caf\u00e9", "密碼含有無法使用的字元!"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        Session each;
        ASSERT_TRUE(start(each, exe));
        type(each.editor, "secret text");
        choose(each.main, road.command);
        carrier = folder + "note.exe";
        if (road.filedialog) ASSERT_TRUE(answerfiledialog(each.id(), carrier));
        HWND dialog = driver::waitdialog(newcaption, each.id());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), each.main);
        EXPECT_FALSE(IsWindowEnabled(each.main)) << "the main window must be out of reach";

        for (const auto& entry : refused) {
            SCOPED_TRACE(entry.message);
            ASSERT_TRUE(setwide(dialog, IDC_PASSPHRASE1, entry.entry));
            ASSERT_TRUE(setwide(dialog, IDC_PASSPHRASE2, entry.entry));
            driver::click(dialog, IDC_PASSOK);
            std::string seen;
            EXPECT_TRUE(expectbox(each.id(), entry.message, IDOK, &seen)) << seen;
            EXPECT_TRUE(IsWindowVisible(dialog)) << "a refused entry must keep the dialog";
            EXPECT_FALSE(IsWindowEnabled(each.main));
        }
        ASSERT_TRUE(setwide(dialog, IDC_PASSPHRASE1, L"cafe"));
        ASSERT_TRUE(setwide(dialog, IDC_PASSPHRASE2, L"cafe"));
        driver::click(dialog, IDC_PASSOK);
        EXPECT_TRUE(driver::waitgone(dialog));
        settle(each.main);
        EXPECT_TRUE(IsWindowEnabled(each.main));
        EXPECT_TRUE(nobox(each.id()));
        if (road.filedialog) {
            Note note;
            ASSERT_TRUE(readnote(carrier, "cafe", note));
            EXPECT_EQ(note.text, "secret text");
        }
        SendMessageA(each.editor, EM_SETMODIFY, FALSE, 0);
        driver::close(each.main);
        DWORD code = 1;
        EXPECT_TRUE(each.process.wait(driver::kwait, code));
    }
}

}  // namespace
