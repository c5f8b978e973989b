// The strength line of the new-passphrase dialog on a running Hushpad: it follows the first entry
// key by key as the user types it, and it never stands in the way of OK.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "uitest.h"
#include "../common/ansi.h"
#include "../../lifecycle/messages.h"
#include "../../ui/resource.h"

using namespace uitest;

namespace {

const char newcaption[] = "Hushpad: 輸入密碼";

// Types lower-case letters, digits and spaces through the keyboard into the focused field.
void typekeys(HWND dialog, const char* keys) {
    for (const char* k = keys; *k; ++k) {
        char c = *k;
        WORD key = c == ' '               ? VK_SPACE
                   : c >= 'a' && c <= 'z' ? static_cast<WORD>(c - 'a' + 'A')
                                          : static_cast<WORD>(c);
        presskey(dialog, key);
    }
}

// Waits until the strength line starts with prefix (CP950) and returns it; what it shows after
// the wait when it never does.
std::string waitline(HWND dialog, const std::string& prefix) {
    std::string line;
    for (DWORD begin = GetTickCount(); GetTickCount() - begin < driver::kwait; Sleep(20)) {
        line = driver::itemtext(dialog, IDC_PASSSTRENGTH);
        if (line.compare(0, prefix.size(), prefix) == 0) break;
    }
    return line;
}

// Waits until field id holds n characters, that is until the keys sent to it have arrived.
bool waitlength(HWND dialog, int id, size_t n) {
    for (DWORD begin = GetTickCount(); GetTickCount() - begin < driver::kwait; Sleep(20)) {
        DWORD_PTR length = 0;
        if (SendMessageTimeoutA(GetDlgItem(dialog, id), WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL,
                                driver::kwait, &length) &&
            length == n)
            return true;
    }
    return false;
}

bool endswith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

using StrengthLine = UiTest;

TEST_F(StrengthLine, FollowsTheFirstEntryAsItIsTyped) {
    ASSERT_TRUE(startnew());
    type(run.editor, "secret text");
    choose(run.main, IDM_SETPASSPHRASE);
    HWND dialog = driver::waitdialog(newcaption, run.id());
    ASSERT_TRUE(dialog);
    // Nothing typed yet: the hint, no rating.
    EXPECT_EQ(driver::itemtext(dialog, IDC_PASSSTRENGTH), ansi(text::strengthhint));

    const std::string prefix = "強度: ";
    const struct {
        const char* typed;  // added to what is already in the field
        const wchar_t* word;
        std::string unit;  // the end of the line
    } steps[] = {
        {"dragon", text::strengthwords[0], ansi(text::strengthinstantly)},
        {" horse battery staple", text::strengthwords[2], " 年"},
        {" river", text::strengthwords[3], " 世紀"},
    };
    std::string entry;
    for (const auto& step : steps) {
        entry += step.typed;
        SCOPED_TRACE(entry);
        typekeys(dialog, step.typed);
        ASSERT_TRUE(waitlength(dialog, IDC_PASSPHRASE1, entry.size()));
        std::string line = waitline(dialog, prefix + ansi(step.word) + " ");
        std::string start = prefix + ansi(step.word) + " ";
        EXPECT_EQ(utf8(line.substr(0, start.size())), utf8(start));
        EXPECT_TRUE(endswith(line, step.unit)) << utf8(line);
    }
    std::string strong = driver::itemtext(dialog, IDC_PASSSTRENGTH);

    // The second field is only the repetition: typing there leaves the line alone.
    presskey(dialog, VK_TAB);
    typekeys(dialog, "x");
    ASSERT_TRUE(waitlength(dialog, IDC_PASSPHRASE2, 1));
    ASSERT_TRUE(driver::settle(dialog));
    EXPECT_EQ(driver::itemtext(dialog, IDC_PASSSTRENGTH), strong);

    // A weak passphrase is taken as before: no question, the dialog closes on OK.
    ASSERT_TRUE(driver::setitemtext(dialog, IDC_PASSPHRASE1, "dragon"));
    EXPECT_EQ(waitline(dialog, prefix + ansi(text::strengthwords[0])),
              prefix + ansi(text::strengthwords[0]) + " - " + ansi(text::strengthinstantly));
    ASSERT_TRUE(driver::setitemtext(dialog, IDC_PASSPHRASE2, "dragon"));
    driver::click(dialog, IDC_PASSOK);
    EXPECT_TRUE(driver::waitgone(dialog));
    settle(run.main);
    EXPECT_TRUE(nobox(run.id()));
    SendMessageA(run.editor, EM_SETMODIFY, FALSE, 0);
}

}  // namespace
