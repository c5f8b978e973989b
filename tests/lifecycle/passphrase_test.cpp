// The two passphrase dialogs, run in this process from the linked resources and worked from a
// second thread through their real controls, as a user would with keyboard and mouse.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "carriers.h"
#include "document.h"
#include "driver.h"
#include "passphrase.h"
#include "resource.h"

namespace {

const char entrycaption[] = "Hushpad: 請輸入密碼";
const char newcaption[] = "Hushpad: 輸入密碼";
const std::string untouched = "caller's bytes";

enum class Press { ok, enter, cancel, closebox };

struct Outcome {
    bool result = false;
    std::string bytes;  // what the caller's buffer holds afterwards
};

std::string bytesof(const Plaintext& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// Runs ask on its own thread with a buffer that already holds bytes, finds the dialog by its
// caption and lets drive work it. The dialog must be gone when drive returns.
template <class Drive>
Outcome rundialog(bool (*ask)(Plaintext&), const char* caption, Drive drive) {
    Outcome outcome;
    Plaintext out;
    out.append(untouched.data(), static_cast<uint32_t>(untouched.size()));
    std::thread owner([&] { outcome.result = ask(out); });
    HWND dialog = driver::waitdialog(caption, GetCurrentProcessId());
    EXPECT_TRUE(dialog) << "no dialog came";
    if (dialog) {
        drive(dialog);
        if (!driver::waitgone(dialog)) {
            ADD_FAILURE() << "the dialog stayed open";
            driver::close(dialog);
        }
    }
    owner.join();
    outcome.bytes = bytesof(out);
    return outcome;
}

void press(HWND dialog, Press how) {
    switch (how) {
    case Press::ok:
        driver::click(dialog, IDC_PASSOK);
        break;
    case Press::enter:
        driver::key(GetDlgItem(dialog, IDC_PASSPHRASE1), VK_RETURN);
        break;
    case Press::cancel:
        driver::click(dialog, IDC_PASSCANCEL);
        break;
    case Press::closebox:
        driver::close(dialog);
        break;
    }
}

// Escape posted to the edit, then a character behind it: once the character has arrived the
// Escape has been handled too, and the dialog must still be there.
bool survivesescape(HWND dialog) {
    HWND edit = GetDlgItem(dialog, IDC_PASSPHRASE1);
    driver::key(edit, VK_ESCAPE);
    PostMessageA(edit, WM_CHAR, 'z', 1);
    DWORD start = GetTickCount();
    while (driver::text(edit).find('z') == std::string::npos) {
        if (!IsWindowVisible(dialog) || GetTickCount() - start > driver::kwait) return false;
        Sleep(20);
    }
    return IsWindowVisible(dialog) != 0;
}

struct Case {
    const char* name;
    std::string first;
    std::string second;  // dialog 101 only
    Press press;
    bool result;
    std::string bytes;
};

std::string casename(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// The stored form is the typed bytes and one zero byte; it is hashed into the note key, so a
// byte more or less locks the user out of every carrier saved before.
const Case entrycases[] = {
    {"ThreeCharactersGiveFourBytes", "abc", "", Press::ok, true, std::string("abc\0", 4)},
    {"EmptyGivesTheSingleZero", "", "", Press::ok, true, std::string(1, '\0')},
    // The system's form first (code page 950 here), then each other code page's exact form that
    // differs: 936, 932 and 949 (1252 has no 密).
    {"DoubleByteCharactersCountAsBytesThenOtherCodePages", "密a", "", Press::ok, true,
     std::string("密a\0" "\xC3\xDC" "a\0" "\x96\xA7" "a\0" "\xDA\xCB" "a\0", 16)},
    {"EnterActsAsOk", "xyz", "", Press::enter, true, std::string("xyz\0", 4)},
    {"CancelLeavesTheBuffer", "abc", "", Press::cancel, false, untouched},
    {"CloseBoxLeavesTheBuffer", "abc", "", Press::closebox, false, untouched},
};

class PassphraseEntry : public ::testing::TestWithParam<Case> {};

TEST_P(PassphraseEntry, HandsOverWhatWasTyped) {
    const Case& c = GetParam();
    Outcome outcome = rundialog(askpassphrase, entrycaption, [&](HWND dialog) {
        ASSERT_TRUE(driver::setitemtext(dialog, IDC_PASSPHRASE1, c.first));
        press(dialog, c.press);
    });
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.bytes, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Dialog102, PassphraseEntry, ::testing::ValuesIn(entrycases), casename);

const Case newcases[] = {
    {"SameThreeCharactersGiveFourBytes", "abc", "abc", Press::ok, true, std::string("abc\0", 4)},
    {"EnterActsAsOk", "xyz", "xyz", Press::enter, true, std::string("xyz\0", 4)},
    {"CancelLeavesTheBuffer", "abc", "abc", Press::cancel, false, untouched},
    {"CloseBoxLeavesTheBuffer", "abc", "abc", Press::closebox, false, untouched},
};

class NewPassphrase : public ::testing::TestWithParam<Case> {};

TEST_P(NewPassphrase, HandsOverTheRepeatedEntry) {
    const Case& c = GetParam();
    Outcome outcome = rundialog(asknewpassphrase, newcaption, [&](HWND dialog) {
        ASSERT_TRUE(driver::setitemtext(dialog, IDC_PASSPHRASE1, c.first));
        ASSERT_TRUE(driver::setitemtext(dialog, IDC_PASSPHRASE2, c.second));
        press(dialog, c.press);
    });
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.bytes, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Dialog101, NewPassphrase, ::testing::ValuesIn(newcases), casename);

TEST(NewPassphraseMismatch, KeepsTheDialogOpenAndTheBufferUnchanged) {
    Outcome outcome = rundialog(asknewpassphrase, newcaption, [](HWND dialog) {
        ASSERT_TRUE(driver::setitemtext(dialog, IDC_PASSPHRASE1, "abc"));
        ASSERT_TRUE(driver::setitemtext(dialog, IDC_PASSPHRASE2, "abd"));
        driver::click(dialog, IDC_PASSOK);
        std::string message;
        ASSERT_TRUE(driver::answermessagebox(GetCurrentProcessId(), message));
        EXPECT_EQ(message, "Passphrases don't match");
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(driver::itemtext(dialog, IDC_PASSPHRASE1), "abc");
        EXPECT_EQ(driver::itemtext(dialog, IDC_PASSPHRASE2), "abd");
        // Corrected, the same dialog accepts.
        ASSERT_TRUE(driver::setitemtext(dialog, IDC_PASSPHRASE2, "abc"));
        driver::click(dialog, IDC_PASSOK);
    });
    EXPECT_TRUE(outcome.result);
    EXPECT_EQ(outcome.bytes, std::string("abc\0", 4));
}

// The buttons are 3 and 4 and nothing carries IDCANCEL, so Escape must not close either dialog:
// a slip of the finger would end the program at the start-up prompt.
TEST(PassphraseEscape, LeavesBothDialogsOpen) {
    static const struct {
        const char* caption;
        bool (*ask)(Plaintext&);
    } dialogs[] = {{entrycaption, askpassphrase}, {newcaption, asknewpassphrase}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.caption);
        Outcome outcome = rundialog(d.ask, d.caption, [](HWND dialog) {
            EXPECT_TRUE(survivesescape(dialog));
            driver::click(dialog, IDC_PASSCANCEL);
        });
        EXPECT_FALSE(outcome.result);
        EXPECT_EQ(outcome.bytes, untouched);
    }
}

// Sets a field the way the keyboard fills it: as UTF-16, so a character outside the ANSI code
// page reaches the control whole.
void setwide(HWND dialog, int id, const wchar_t* text) {
    ASSERT_TRUE(
        SendMessageW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

// A new passphrase that is empty, or that the code page can only approximate ('?' or a
// look-alike for é), would be a key nobody can type again or one shared by other passphrases.
// Each is refused with its message, the dialog stays with both entries, and a corrected entry is
// then taken by the same dialog.
TEST(NewPassphraseRefused, SaysWhyAndKeepsTheDialogOpen) {
    static const struct {
        const char* name;
        const wchar_t* first;
        const wchar_t* second;
        const char* message;
    } cases[] = {
        {"both empty", L"", L"", "密碼不能是空白的!"},
        {"a letter the code page lacks", L"caf\u00e9", L"caf\u00e9", "密碼含有無法使用的字元!"},
        {"only the lacking letters differ", L"caf\u00e9", L"caf\u00fc", "Passphrases don't match"},
        {"a character outside the BMP", L"a\U0001F600", L"a\U0001F600", "密碼含有無法使用的字元!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome = rundialog(asknewpassphrase, newcaption, [&](HWND dialog) {
            setwide(dialog, IDC_PASSPHRASE1, c.first);
            setwide(dialog, IDC_PASSPHRASE2, c.second);
            driver::click(dialog, IDC_PASSOK);
            std::string message;
            ASSERT_TRUE(driver::answermessagebox(GetCurrentProcessId(), message));
            EXPECT_EQ(message, c.message);
            EXPECT_TRUE(IsWindowVisible(dialog));
            wchar_t kept[16] = {};
            GetDlgItemTextW(dialog, IDC_PASSPHRASE1, kept, 16);
            EXPECT_TRUE(std::wstring(kept) == c.first) << "the entry must stay as typed";
            setwide(dialog, IDC_PASSPHRASE1, L"\u5bc6cafe");
            setwide(dialog, IDC_PASSPHRASE2, L"\u5bc6cafe");
            driver::click(dialog, IDC_PASSOK);
        });
        EXPECT_TRUE(outcome.result);
        EXPECT_EQ(outcome.bytes, std::string("密cafe\0", 7));
    }
}

// Earlier versions sealed "café" as the bytes of "caf?"; the prompt that opens a carrier must
// still turn the typed é into those bytes, or such a note could never be opened again.
TEST(OldCarrier, SealedWithAQuestionMarkForALetterStillOpens) {
    std::string folder = driver::freshfolder("passphrase-questionmark");
    ASSERT_FALSE(folder.empty());
    std::string carrier = folder + "old.exe";
    ASSERT_TRUE(driver::writefile(
        carrier, carriers::carrierbytes("MZ", carriers::sealed("caf?", "sealed long ago"))));
    Document document;
    OpenResult result = OpenResult::failed;
    std::thread opener([&] { result = opencarrier(carrier, document, askpassphrase); });
    HWND dialog = driver::waitdialog(entrycaption, GetCurrentProcessId());
    EXPECT_TRUE(dialog) << "no prompt came";
    if (dialog) {
        setwide(dialog, IDC_PASSPHRASE1, L"caf\u00e9");
        driver::click(dialog, IDC_PASSOK);
        // A wrong passphrase would bring "無效密碼!" and the prompt again: end that way out too.
        std::string message;
        if (driver::answermessagebox(GetCurrentProcessId(), message, IDOK, 2000)) {
            ADD_FAILURE() << message;
            HWND again = driver::waitdialog(entrycaption, GetCurrentProcessId());
            if (again) driver::click(again, IDC_PASSCANCEL);
        }
    }
    opener.join();
    ASSERT_EQ(static_cast<int>(result), static_cast<int>(OpenResult::opened));
    Plaintext text;
    ASSERT_TRUE(document.note().gettext(text));
    EXPECT_EQ(bytesof(text), "sealed long ago");
}

// An owned dialog disables its owner for as long as it is up, so nothing in the main window
// (its menus, its accelerators, a second Save As) can be reached under it.
TEST(PassphraseOwner, IsDisabledWhileTheDialogIsOpen) {
    static const struct {
        const char* caption;
        bool (*ask)(Plaintext&, HWND);
    } dialogs[] = {{entrycaption, askpassphrase}, {newcaption, asknewpassphrase}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.caption);
        // The owner lives on the dialog's thread, as the main window does, so that disabling it
        // does not wait for this thread's messages.
        std::atomic<HWND> owner{nullptr};
        bool result = true;
        bool enabledafter = false;
        std::thread asker([&] {
            HWND window =
                CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                                100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
            owner = window;
            Plaintext out;
            result = d.ask(out, window);
            enabledafter = IsWindowEnabled(window) != 0;
            DestroyWindow(window);
        });
        HWND dialog = driver::waitdialog(d.caption, GetCurrentProcessId());
        EXPECT_TRUE(dialog);
        if (dialog) {
            EXPECT_TRUE(owner.load());
            EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner.load());
            EXPECT_FALSE(IsWindowEnabled(owner.load()));
            driver::click(dialog, IDC_PASSCANCEL);
            EXPECT_TRUE(driver::waitgone(dialog));
        }
        asker.join();
        EXPECT_FALSE(result);
        EXPECT_TRUE(enabledafter) << "the owner must come back when the dialog goes";
    }
}

}  // namespace
