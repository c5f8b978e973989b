// The real Hushpad.exe under another ANSI code page than the 950 it was written for: its texts
// (the passphrase prompt, the title, the status bar, the save question, Go To) read back as
// UTF-16 exactly as the program and its resource script spell them, and a carrier sealed on code
// page 950 with a Chinese passphrase opens with that passphrase typed. One ctest entry per code
// page (tests/ui/CMakeLists.txt); Wine takes the code page from the Unix locale of the wine that
// starts the test, and the Hushpad it starts inherits it (verified under Wine 8).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "uitest.h"
#include "../../lifecycle/messages.h"
#include "../../ui/resource.h"
#include "../common/utf16.h"

using namespace uitest;

namespace {

// The texts of ui/passphrase.rc and ui/hushpad.rc.
const wchar_t kpromptcaption[] = L"Hushpad: 請輸入密碼";
const wchar_t kpromptlabel[] = L"\"Hushpad 檔案受加密保護,\n請輸入密碼進行解密:\"";
const wchar_t kok[] = L"確定";
const wchar_t kcancel[] = L"取消";
const wchar_t kgotocaption[] = L"移至行";

// Sealed on a Windows of code page 950: the passphrase as that system's prompt handed it over.
const wchar_t kpassphrase[] = L"密碼測試";

// The code page this run is for (HUSHPAD_CODEPAGE, set by its ctest entry).
UINT expectedcodepage() {
    const char* value = std::getenv("HUSHPAD_CODEPAGE");
    return value ? static_cast<UINT>(std::atoi(value)) : 0;
}

class CodePage : public UiTest {
protected:
    void SetUp() override {
        ASSERT_NE(0u, expectedcodepage()) << "HUSHPAD_CODEPAGE names no code page";
        ASSERT_EQ(expectedcodepage(), GetACP())
            << "this run is not under the code page it is for: is the locale installed?";
        UiTest::SetUp();
    }
};

std::wstring formatted(const wchar_t* format, long a, long b) {
    wchar_t line[128];
    wsprintfW(line, format, a, b);
    return line;
}

#define EXPECT_WIDE(expected, seen) EXPECT_EQ(toutf8(expected), toutf8(seen))

bool waitstatus(HWND bar, int part, const std::wstring& expected, std::wstring& seen) {
    DWORD begin = GetTickCount();
    while ((seen = statuswidetext(bar, part)) != expected && GetTickCount() - begin < 5000)
        Sleep(20);
    return seen == expected;
}

// The text of the dialog's first static control that holds one (its labels have no ID).
std::wstring firstlabel(HWND dialog) {
    for (HWND child = nullptr; (child = FindWindowExW(dialog, child, L"Static", nullptr));) {
        std::wstring text = driver::widetext(child);
        if (!text.empty()) return text;
    }
    return L"";
}

// A message box of process owned by owner (null: any), or null after the wait.
HWND waitownedbox(DWORD process, HWND owner) {
    DWORD begin = GetTickCount();
    do {
        HWND box = driver::waitmessagebox(process, 200);
        if (box && (!owner || GetWindow(box, GW_OWNER) == owner)) return box;
    } while (GetTickCount() - begin < driver::kwait);
    return nullptr;
}

// Regression: under code pages 1252, 936 and 932 the prompt showed "?????" and "??" on its
// buttons, the status bar, the save question and the title mojibake, and a carrier sealed on
// code page 950 with 密碼測試 did not open even with the passphrase typed correctly.
TEST_F(CodePage, CarrierFrom950OpensAndEveryTextReadsAsWritten) {
    const std::string sealedunder950 = incodepage(kpassphrase, 950);
    ASSERT_FALSE(sealedunder950.empty());
    Note note;
    const std::wstring written = L"筆記 note é 简体 한국어";
    note.text = toutf8(written);
    ASSERT_TRUE(makenote(note, sealedunder950));

    driver::Process handover;
    ASSERT_TRUE(handover.start(driver::quote(carrier)));
    HWND prompt = waitprompt(0);
    ASSERT_TRUE(prompt);
    EXPECT_WIDE(kpromptcaption, driver::widecaption(prompt));
    EXPECT_WIDE(kpromptlabel, firstlabel(prompt));
    EXPECT_WIDE(kok, driver::itemwidetext(prompt, IDC_PASSOK));
    EXPECT_WIDE(kcancel, driver::itemwidetext(prompt, IDC_PASSCANCEL));

    // The user types the passphrase as on the system it was sealed on.
    DWORD copy = driver::windowprocess(prompt);
    ASSERT_TRUE(driver::tofront(prompt));
    ASSERT_TRUE(driver::waitfocus(GetDlgItem(prompt, IDC_PASSPHRASE1)));
    typetext(prompt, kpassphrase);
    ASSERT_TRUE(driver::waitfocus(GetDlgItem(prompt, IDC_PASSPHRASE1)));
    presskey(prompt, VK_RETURN);
    std::wstring seen;
    HWND refused = driver::waitmessagebox(copy, 2000);
    if (refused) seen = driver::messagewidetext(refused);
    ASSERT_FALSE(refused) << "the passphrase was refused: " << toutf8(seen);
    ASSERT_TRUE(run.process.attach(copy));
    run.main = waitmain(copy);
    ASSERT_TRUE(run.main);
    run.editor = editorof(run.main);
    EXPECT_TRUE(waitwidetext(run.editor, written, &seen)) << toutf8(seen);

    EXPECT_TRUE(waitwidetitle(run.main, text::titleprefix + towide(carrier)))
        << toutf8(widetitle(run.main));
    HWND bar = statusbarof(run.main);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(waitstatus(bar, 0, formatted(text::statusposition, 1, 1), seen)) << toutf8(seen);
    EXPECT_TRUE(waitstatus(bar, 1, L"100%", seen)) << toutf8(seen);

    // Changed, then closed: the save question.
    SendMessageW(run.editor, EM_SETSEL, -1, -1);
    typetext(run.main, L"x");
    EXPECT_TRUE(waitwidetext(run.editor, written + L"x", &seen)) << toutf8(seen);
    driver::close(run.main);
    HWND question = waitownedbox(copy, nullptr);
    ASSERT_TRUE(question);
    EXPECT_WIDE(text::savequestion, driver::messagewidetext(question));
    EXPECT_WIDE(text::caption, driver::widecaption(question));
    ASSERT_TRUE(driver::click(question, IDNO));
    DWORD code = 1;
    EXPECT_TRUE(run.process.wait(driver::kwait, code));
}

TEST_F(CodePage, NewNoteTitleAndGoToReadAsWritten) {
    ASSERT_TRUE(startnew());
    EXPECT_TRUE(waitwidetitle(run.main, std::wstring(text::titleprefix) + text::newdocumentname))
        << toutf8(widetitle(run.main));

    presskey(run.main, 'G', {VK_CONTROL});
    driver::WindowQuery query;
    query.classname = "#32770";
    query.processid = run.id();
    query.control = IDC_GOTOLINE;
    HWND go = driver::waitwindow(query);
    ASSERT_TRUE(go);
    EXPECT_WIDE(kgotocaption, driver::widecaption(go));
    EXPECT_WIDE(kok, driver::itemwidetext(go, IDOK));
    EXPECT_WIDE(kcancel, driver::itemwidetext(go, IDCANCEL));
    ASSERT_TRUE(driver::setitemwidetext(go, IDC_GOTOLINE, L"99"));
    ASSERT_TRUE(driver::click(go, IDOK));
    HWND box = waitownedbox(run.id(), go);
    ASSERT_TRUE(box);
    EXPECT_WIDE(text::linerange, driver::messagewidetext(box));
    EXPECT_WIDE(text::caption, driver::widecaption(box));
    driver::click(box, IDOK);
    ASSERT_TRUE(driver::waitgone(box));
    driver::click(go, IDCANCEL);
    ASSERT_TRUE(driver::waitgone(go));
}

}  // namespace
