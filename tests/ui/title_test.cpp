// The title's mark of unsaved changes on the real Hushpad.exe, driven with real keystrokes: "*"
// before the whole title from the first edit on, by every road an edit takes, gone with the save;
// in step with the save question after Undo; and a title that is made again only when the mark
// changes, not at every key.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <atomic>
#include <cstring>
#include <cwchar>
#include <iostream>
#include <string>

#include "uitest.h"
#include "../../ui/resource.h"
#include "version.h"

using namespace uitest;

namespace {

const char kprefix[] = "Hushpad version " HUSHPAD_VERSION ": ";
const char kpassphrase[] = "title mark";
const char ksaved[] = "saved text";

void putonclipboard(const wchar_t* text) {
    size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    memcpy(GlobalLock(block), text, bytes);
    GlobalUnlock(block);
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

LRESULT sendto(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wparam, lparam, SMTO_NORMAL, driver::kwait, &result);
    return static_cast<LRESULT>(result);
}

// One road an edit takes, from an opened, unmodified note with the caret at its end.
struct EditCase {
    const char* name;
    void (*edit)(const Session& run, const std::string& folder);
};

const EditCase editcases[] = {
    {"typed", [](const Session& run, const std::string&) { typetext(run.main, L"x"); }},
    {"enter", [](const Session& run, const std::string&) { presskey(run.main, VK_RETURN); }},
    {"backspace", [](const Session& run, const std::string&) { presskey(run.main, VK_BACK); }},
    {"paste",
     [](const Session& run, const std::string&) {
         putonclipboard(L"pasted");
         presskey(run.main, 'V', {VK_CONTROL});
     }},
    // Regression: Wine's control left its modified flag unset after a cut and a delete of the
    // selection (Edit menu), so no mark came and the close asked nothing.
    {"cut",
     [](const Session& run, const std::string&) {
         sendto(run.editor, EM_SETSEL, 0, 5);
         presskey(run.main, VK_DELETE, {VK_SHIFT});
     }},
    {"delete",
     [](const Session& run, const std::string&) {
         sendto(run.editor, EM_SETSEL, 0, 5);
         choose(run.main, IDM_DELETE);
     }},
    {"timedate", [](const Session& run, const std::string&) { presskey(run.main, VK_F5); }},
    // The text stays; the carrier still holds the old passphrase until the next save.
    {"passphrase",
     [](const Session& run, const std::string&) {
         choose(run.main, IDM_SETPASSPHRASE);
         ASSERT_TRUE(answernewpassphrase(run.id(), "another"));
     }},
    {"import",
     [](const Session& run, const std::string& folder) {
         ASSERT_TRUE(driver::writefile(folder + "in.txt", "imported"));
         choose(run.main, IDM_IMPORTTEXT);
         ASSERT_TRUE(answerfiledialog(run.id(), folder + "in.txt"));
     }},
};

class TitleMark : public UiTestWithParam<EditCase> {};
using TitleMarkSteps = UiTest;

}  // namespace

TEST_P(TitleMark, ComesWithTheEditAndGoesWithTheSave) {
    ASSERT_TRUE(opennote(Note{ksaved}, kpassphrase));
    const std::string plain = kprefix + carrier;
    ASSERT_TRUE(waittitle(run.main, plain));
    sendto(run.editor, EM_SETSEL, 0x7FFF, 0x7FFF);
    GetParam().edit(run, folder);
    EXPECT_TRUE(waittitle(run.main, "*" + plain)) << title(run.main);
    presskey(run.main, 'S', {VK_CONTROL});
    EXPECT_TRUE(waittitle(run.main, plain)) << title(run.main);
    // The save wrote the edit (a new passphrase keeps the text).
    bool rekeyed = std::string(GetParam().name) == "passphrase";
    Note note;
    ASSERT_TRUE(readnote(carrier, rekeyed ? "another" : kpassphrase, note));
    EXPECT_EQ(rekeyed, note.text == ksaved);
}

INSTANTIATE_TEST_SUITE_P(Roads, TitleMark, testing::ValuesIn(editcases),
                         [](const testing::TestParamInfo<EditCase>& info) {
                             return info.param.name;
                         });

// A new note: the mark before "<新文件>", then the carrier's name without it after Save, which
// asks for one; a read-only copy keeps " [read-only]" at the end and no mark.
TEST_F(TitleMarkSteps, NewNoteThroughSaveAndSaveAsReadOnly) {
    ASSERT_TRUE(startnew());
    ASSERT_EQ(std::string(kprefix) + "<新文件>", title(run.main));
    typetext(run.main, L"new");
    ASSERT_TRUE(waittitle(run.main, std::string("*") + kprefix + "<新文件>")) << title(run.main);
    presskey(run.main, 'S', {VK_CONTROL});
    std::string first = folder + "first.exe";
    ASSERT_TRUE(answerfiledialog(run.id(), first));
    ASSERT_TRUE(answernewpassphrase(run.id(), kpassphrase));
    ASSERT_TRUE(waittitle(run.main, kprefix + first)) << title(run.main);
    typetext(run.main, L" more");
    ASSERT_TRUE(waittitle(run.main, "*" + (kprefix + first))) << title(run.main);
    choose(run.main, IDM_SAVEASREADONLY);
    std::string locked = folder + "locked.exe";
    ASSERT_TRUE(answerfiledialog(run.id(), locked));
    EXPECT_TRUE(waittitle(run.main, kprefix + locked + " [read-only]")) << title(run.main);
}

// The mark follows the editor's modified flag, which is also what the save question asks by, so
// the two always agree. Wine's control keeps its flag after Undo back to the saved text, so the
// mark stays and the close asks, as Notepad does; the test holds the agreement, whatever a
// control does, and says what this one did.
TEST_F(TitleMarkSteps, AfterUndoToTheSavedTextAgreesWithTheSaveQuestion) {
    ASSERT_TRUE(opennote(Note{ksaved}, kpassphrase));
    const std::string plain = kprefix + carrier;
    sendto(run.editor, EM_SETSEL, 0x7FFF, 0x7FFF);
    typetext(run.main, L"x");
    ASSERT_TRUE(waittitle(run.main, "*" + plain));
    presskey(run.main, 'Z', {VK_CONTROL});
    settle(run.main);
    ASSERT_EQ(ksaved, editortext(run.editor));
    bool modified = sendto(run.editor, EM_GETMODIFY) != 0;
    EXPECT_EQ(modified ? "*" + plain : plain, title(run.main));
    std::cout << "[ control  ] after Undo to the saved text the editor is "
              << (modified ? "modified" : "unmodified") << "\n";
    ASSERT_TRUE(driver::close(run.main));
    if (modified) ASSERT_TRUE(expectbox(run.id(), "是否儲存修改?", IDNO));
    DWORD code = 1;
    EXPECT_TRUE(run.process.wait(driver::kwait, code)) << "the close asked; the title said nothing";
}

namespace {

// Keys arrive through the input queue, after any message sent meanwhile: wait for their effect.
bool waitlength(HWND editor, LRESULT expected) {
    DWORD begin = GetTickCount();
    while (sendto(editor, WM_GETTEXTLENGTH) != expected) {
        if (GetTickCount() - begin > driver::kwait) return false;
        Sleep(20);
    }
    return true;
}

std::atomic<int> titlesets{0};
HWND watchedmain = nullptr;

LRESULT CALLBACK countsettext(int code, WPARAM wparam, LPARAM lparam) {
    auto sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
    if (code == HC_ACTION && sent->message == WM_SETTEXT && sent->hwnd == watchedmain)
        ++titlesets;
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

// Each key runs through EN_CHANGE; the title is set once, when the mark comes, and not again while
// it stays. In the test process, where the window's own messages can be seen.
TEST(TitleCost, SetOnlyWhenTheMarkChanges) {
    LocalWindow window;
    ASSERT_TRUE(window.main);
    watchedmain = window.main;
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, countsettext, nullptr,
                                   GetWindowThreadProcessId(window.main, nullptr));
    ASSERT_TRUE(hook);
    typetext(window.main, L"twelve keys.");
    ASSERT_TRUE(waitlength(window.editor, 12));
    EXPECT_EQ('*', title(window.main)[0]);
    EXPECT_EQ(1, titlesets.load());
    for (int i = 0; i < 5; ++i)
        presskey(window.main, VK_BACK);
    ASSERT_TRUE(waitlength(window.editor, 7));
    EXPECT_EQ(1, titlesets.load());
    UnhookWindowsHookEx(hook);
}
