// The screen-capture setting: on when nothing is stored, turned off from the View menu and kept
// so for the next start. Whether the window really leaves screenshots depends on the system:
// Windows 10 2004 and later honour WDA_EXCLUDEFROMCAPTURE. Wine 8's prefix reports Windows 7
// (build 7601), so the program leaves the affinity alone there; Wine 10's reports build 19043,
// so the program asks, and Wine's SetWindowDisplayAffinity fails (error 8): under Wine only the
// setting and the menu are seen.
#include <gtest/gtest.h>

#include <windows.h>

#include "../../ui/capture.h"
#include "../../ui/fontsettings.h"
#include "../../ui/resource.h"
#include "driver.h"
#include "uitest.h"

using namespace uitest;

namespace {

const char kkey[] = "Software\\Quorvel\\Hushpad";
const wchar_t kvalue[] = L"capturehidden";
const DWORD kexclude = 0x11;

void clearcapturesetting() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kkey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, kvalue);
    RegCloseKey(key);
}

class CaptureSetting : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        clearcapturesetting();
    }
    void TearDown() override { clearcapturesetting(); }
};

bool checked(HWND main) {
    HMENU view = openmenubar(main, 2);
    EXPECT_TRUE(view);
    bool on = view && (GetMenuState(view, IDM_CAPTUREHIDDEN, MF_BYCOMMAND) & MF_CHECKED) != 0;
    closemenus(main);
    return on;
}

// The affinity the system keeps for window, where it keeps one; what was asked otherwise.
void expectaffinity(HWND window, bool hidden) {
    DWORD affinity = 0xFFFF;
    if (!capturehidingsupported() || !GetWindowDisplayAffinity(window, &affinity)) return;
    // A system that refuses the call keeps WDA_NONE; there is nothing to compare.
    if (!applycapturesetting(window)) return;
    EXPECT_EQ(hidden ? kexclude : static_cast<DWORD>(WDA_NONE), affinity);
}

}  // namespace

// In-process, to read the menu (Wine keeps menus private to their process).
TEST_F(CaptureSetting, OnByDefaultAndTheMenuTurnsIt) {
    LocalWindow window;
    ASSERT_TRUE(window.main);
    EXPECT_TRUE(checked(window.main)) << "off with nothing stored";
    expectaffinity(window.main, true);
    choose(window.main, IDM_CAPTUREHIDDEN);
    settle(window.main);
    EXPECT_EQ(0u, storeddword(kvalue, 0xFFFF));
    EXPECT_FALSE(checked(window.main));
    expectaffinity(window.main, false);
}

// The real program: turned off in one run, still off in the next (its toggle turns it back on).
TEST_F(CaptureSetting, KeptAcrossARestart) {
    ASSERT_TRUE(startnew());
    choose(run.main, IDM_CAPTUREHIDDEN);
    settle(run.main);
    EXPECT_EQ(0u, storeddword(kvalue, 0xFFFF));
    driver::close(run.main);
    DWORD code = 1;
    ASSERT_TRUE(run.process.wait(driver::kwait, code));

    ASSERT_TRUE(startnew());
    {
        LocalWindow window;
        ASSERT_TRUE(window.main);
        EXPECT_FALSE(checked(window.main)) << "a new window shows it on again";
    }
    choose(run.main, IDM_CAPTUREHIDDEN);
    settle(run.main);
    EXPECT_EQ(1u, storeddword(kvalue, 0xFFFF));
}
