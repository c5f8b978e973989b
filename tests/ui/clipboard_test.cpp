// The clipboard at the end of a running Hushpad: text that a cut or copy from the note put there
// (by the Edit menu or the control's own keys) is emptied when the program ends; what another
// program copied afterwards is left alone, and so is everything once the user has turned
// 編輯 > 結束時清除剪貼簿 off, which is remembered for the next start.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "uitest.h"
#include "../../ui/resource.h"

using namespace uitest;

namespace {

const char ksettingskey[] = "Software\\Quorvel\\Hushpad";

// The clipboard's text as CP950, or "<none>" when it holds none.
std::string clipboardtext() {
    std::string text = "<none>";
    for (int tries = 0; tries < 50 && !OpenClipboard(nullptr); ++tries)
        Sleep(20);
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (auto bytes = static_cast<const char*>(GlobalLock(data))) {
            text = bytes;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// Waits for the clipboard to hold expected, looking into it only when its sequence number has
// moved past since: while this test holds the clipboard open, the program's copy cannot open it
// and is lost, as on Windows. Under Wine 10 a test that opened it every 20 ms met the copy
// made through the menu in about one run of two.
bool waitclipboard(const std::string& expected, DWORD since) {
    DWORD begin = GetTickCount();
    for (DWORD seen = since;; Sleep(20)) {
        DWORD now = GetClipboardSequenceNumber();
        if (now != seen) {
            seen = now;
            if (clipboardtext() == expected) return true;
        }
        if (GetTickCount() - begin > driver::kwait) return false;
    }
}

void setclipboard(const std::string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

enum class Road { menucopy, menucut, ctrlc, ctrlinsert, shiftdelete };

struct ClipboardCase {
    const char* name;
    Road road;
    bool othercopy;       // another program copies after the note did
    bool settingoff;      // the user turned the clearing off in an earlier run
    const char* left;     // the clipboard's text after the end; null: emptied
    bool logoff = false;  // ended by the end of the session instead of Exit
};

const ClipboardCase clipboardcases[] = {
    {"MenuCopyIsEmptied", Road::menucopy, false, false, nullptr},
    {"MenuCutIsEmptied", Road::menucut, false, false, nullptr},
    {"CtrlCIsEmptied", Road::ctrlc, false, false, nullptr},
    {"CtrlInsertIsEmptied", Road::ctrlinsert, false, false, nullptr},
    {"ShiftDeleteIsEmptied", Road::shiftdelete, false, false, nullptr},
    {"AnotherProgramsCopyIsLeftAlone", Road::ctrlc, true, false, "not the note's"},
    {"SettingOffLeavesItAlone", Road::menucopy, false, true, "secret"},
    // The system may end the process as soon as WM_ENDSESSION returns: emptied by then.
    {"EndOfSessionEmptiesBeforeItReturns", Road::ctrlc, false, false, nullptr, true},
};

class ClipboardAtEnd : public UiTestWithParam<ClipboardCase> {
protected:
    // The setting lives in the prefix's registry, shared by every test: back to its default.
    void TearDown() override {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, ksettingskey, 0, KEY_SET_VALUE, &key) ==
            ERROR_SUCCESS) {
            RegDeleteValueA(key, "clearclipboard");
            RegCloseKey(key);
        }
    }

    // Ends the session the way a user does: Exit, and No to the save question.
    void exitwithoutsaving() {
        choose(run.main, IDM_EXIT);
        ASSERT_TRUE(expectbox(run.id(), "是否儲存修改?", IDNO));
        DWORD code = 1;
        ASSERT_TRUE(run.process.wait(driver::kwait, code));
        EXPECT_EQ(0u, code);
    }

    // Ends the session as a log-off does: No to the question the query brings, then the end.
    void logoffwithoutsaving() {
        bool answered = false;
        std::thread query([&] {
            DWORD_PTR reply = 0;
            answered = SendMessageTimeoutA(run.main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                           SMTO_NORMAL, driver::kwait, &reply) != 0 &&
                       reply != 0;
        });
        EXPECT_TRUE(expectbox(run.id(), "是否儲存修改?", IDNO));
        query.join();
        ASSERT_TRUE(answered);
        DWORD_PTR reply = 0;
        ASSERT_TRUE(SendMessageTimeoutA(run.main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF,
                                        SMTO_NORMAL, driver::kwait, &reply));
    }
};

TEST_P(ClipboardAtEnd, EmptiesOnlyItsOwnText) {
    const ClipboardCase& c = GetParam();
    if (c.settingoff) {
        ASSERT_TRUE(startnew());
        choose(run.main, IDM_CLEARCLIPBOARD);
        driver::close(run.main);
        DWORD code = 1;
        ASSERT_TRUE(run.process.wait(driver::kwait, code));
    }
    setclipboard("before");
    DWORD before = GetClipboardSequenceNumber();
    ASSERT_TRUE(startnew());
    type(run.editor, "secret words");
    SendMessageA(run.editor, EM_SETSEL, 0, 6);
    switch (c.road) {
    case Road::menucopy:
        choose(run.main, IDM_COPY);
        break;
    case Road::menucut:
        choose(run.main, IDM_CUT);
        break;
    case Road::ctrlc:
        presskey(run.main, 'C', {VK_CONTROL});
        break;
    case Road::ctrlinsert:
        presskey(run.main, VK_INSERT, {VK_CONTROL});
        break;
    case Road::shiftdelete:
        presskey(run.main, VK_DELETE, {VK_SHIFT});
        break;
    }
    ASSERT_TRUE(waitclipboard("secret", before)) << clipboardtext();
    if (c.othercopy) setclipboard("not the note's");
    if (c.logoff)
        logoffwithoutsaving();
    else
        exitwithoutsaving();
    EXPECT_EQ(c.left ? c.left : "<none>", clipboardtext());
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipboardAtEnd, testing::ValuesIn(clipboardcases),
                         [](const testing::TestParamInfo<ClipboardCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
