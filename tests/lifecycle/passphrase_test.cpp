// The two passphrase dialogs, run in this process from the linked resources and worked from a
// second thread through their real controls, as a user would with keyboard and mouse.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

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
    {"DoubleByteCharactersCountAsBytes", "密a", "", Press::ok, true, std::string("密a\0", 4)},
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
    {"BothEmptyGiveTheSingleZero", "", "", Press::ok, true, std::string(1, '\0')},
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

}  // namespace
