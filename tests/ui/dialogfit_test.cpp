// Every dialog in every language fits its texts: each static text and button measured with its
// own font (DrawTextW, word-wrapped where the control has room for more than one line) against
// its client rectangle, no control overlapping another or leaving the dialog, the strength line
// and the About box's version line included with the longest texts they can show. At the
// screen's DPI, and again at 144 DPI in a second run of this program. Registered twice: under
// zh_TW and en_US, whose dialog fonts Wine maps differently.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "driver.h"
#include "language.h"
#include "resource.h"
#include "version.h"
#include "../../lifecycle/messages.h"

namespace {

INT_PTR CALLBACK plainproc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

std::string narrowed(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// The size text needs in control's font: one line, or wrapped at the control's width.
SIZE measure(HWND control, const std::wstring& text, bool wrap, bool prefix) {
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT client;
    GetClientRect(control, &client);
    RECT need = {0, 0, client.right, 0};
    DrawTextW(dc, text.c_str(), -1, &need,
              DT_CALCRECT | (wrap ? DT_WORDBREAK : DT_SINGLELINE) | (prefix ? 0 : DT_NOPREFIX));
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return {need.right - need.left, need.bottom - need.top};
}

int lineheight(HWND control) {
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return metrics.tmHeight;
}

// Whether text fits control (a static or a push button); what is wrong in fault when not.
bool fits(HWND control, const std::wstring& text, std::string& fault) {
    wchar_t kind[32] = {};
    GetClassNameW(control, kind, 32);
    bool button = lstrcmpiW(kind, L"Button") == 0;
    LONG style = GetWindowLongW(control, GWL_STYLE);
    RECT client;
    GetClientRect(control, &client);
    // A button's face loses its frame and the focus rectangle's margin: 3 pixels a side.
    int width = client.right - (button ? 6 : 0);
    int height = client.bottom - (button ? 4 : 0);
    bool wrap = !button && client.bottom >= 2 * lineheight(control);
    SIZE need = measure(control, text, wrap, button || !(style & SS_NOPREFIX));
    if (need.cx <= width && need.cy <= height) return true;
    fault = "\"" + narrowed(text) + "\" needs " + std::to_string(need.cx) + " x " +
            std::to_string(need.cy) + ", has " + std::to_string(width) + " x " +
            std::to_string(height);
    return false;
}

RECT placement(HWND dialog, HWND control) {
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The longest lines the strength line can show in the current language: every word with every
// time, at the largest number each time can have.
std::vector<std::wstring> strengthlines() {
    std::vector<std::wstring> lines = {static_cast<const wchar_t*>(text::strengthhint)};
    for (const text::Text& word : text::strengthwords) {
        std::vector<std::wstring> times = {static_cast<const wchar_t*>(text::strengthinstantly)};
        wchar_t time[128];
        wsprintfW(time, text::strengthmorethan, 10000ul);
        times.push_back(time);
        for (int unit = 1; unit < 7; ++unit) {
            wsprintfW(time, text::strengthabout[unit], 10000ul);
            times.push_back(time);
            wsprintfW(time, text::strengthaboutone[unit], 1ul);
            times.push_back(time);
        }
        for (const std::wstring& t : times) {
            wchar_t line[256];
            wsprintfW(line, text::strengthline, static_cast<const wchar_t*>(word), t.c_str());
            lines.push_back(line);
        }
    }
    return lines;
}

struct DialogCase {
    const char* name;
    int id;
};
const DialogCase dialogs[] = {
    {"Unlock", IDD_UNLOCK},
    {"NewPassphrase", IDD_NEWPASSPHRASE},
    {"Passphrase", IDD_PASSPHRASE},
    {"About", IDD_ABOUT},
    {"GoTo", IDD_GOTO},
};
const struct {
    const char* name;
    LANGID language;
} languages[] = {{"Chinese", text::chinese}, {"English", text::english}};

class DialogFit : public testing::Test {
protected:
    void TearDown() override { text::uselanguage(text::automaticlanguage()); }
};

// The second run at 144 DPI says so, and is checked to run at it.
TEST_F(DialogFit, EveryTextFitsItsControlAtThisDpi) {
    std::string wanted = driver::env("HUSHPAD_FITDPI");
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (!wanted.empty()) ASSERT_EQ(dpi, std::stoi(wanted));
    SCOPED_TRACE("dpi " + std::to_string(dpi));
    for (const auto& language : languages) {
        text::uselanguage(language.language);
        for (const DialogCase& d : dialogs) {
            SCOPED_TRACE(std::string(language.name) + " " + d.name);
            HWND dialog = createdialog(d.id, nullptr, plainproc, 0);
            ASSERT_TRUE(dialog);
            RECT inside;
            GetClientRect(dialog, &inside);
            std::vector<HWND> controls;
            for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                controls.push_back(c);
            EXPECT_GE(controls.size(), 4u);
            for (size_t i = 0; i < controls.size(); ++i) {
                RECT at = placement(dialog, controls[i]);
                EXPECT_TRUE(at.left >= 0 && at.top >= 0 && at.right <= inside.right &&
                            at.bottom <= inside.bottom)
                    << "control " << i << " leaves the dialog";
                for (size_t j = i + 1; j < controls.size(); ++j) {
                    RECT other = placement(dialog, controls[j]), both;
                    EXPECT_FALSE(IntersectRect(&both, &at, &other))
                        << "controls " << i << " and " << j << " overlap";
                }
                wchar_t kind[32] = {};
                GetClassNameW(controls[i], kind, 32);
                LONG style = GetWindowLongW(controls[i], GWL_STYLE);
                if (lstrcmpiW(kind, L"Edit") == 0 || (style & SS_TYPEMASK) == SS_ICON) continue;
                wchar_t text[512] = {};
                GetWindowTextW(controls[i], text, 512);
                std::string fault;
                EXPECT_TRUE(fits(controls[i], text, fault)) << fault;
            }
            // What the dialogs put in their empty lines.
            std::string fault;
            if (HWND line = GetDlgItem(dialog, IDC_PASSSTRENGTH))
                for (const std::wstring& shown : strengthlines())
                    EXPECT_TRUE(fits(line, shown, fault)) << fault;
            if (HWND line = GetDlgItem(dialog, IDC_ABOUTVERSION))
                EXPECT_TRUE(fits(line, L"Hushpad " HUSHPAD_VERSION_WIDE, fault)) << fault;
            DestroyWindow(dialog);
        }
    }
}

// Wine reads the screen's DPI (HKCU\Control Panel\Desktop LogPixels) when a process starts, so
// this program runs itself again with it set to 144 (Windows would want the user to sign in
// again); the old value is put back afterwards.
TEST_F(DialogFit, EveryTextFitsItsControlAt144Dpi) {
    if (!driver::env("HUSHPAD_FITDPI").empty()) GTEST_SKIP() << "the run at 144 DPI itself";
    HKEY desktop = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0,
                            KEY_QUERY_VALUE | KEY_SET_VALUE, &desktop),
              ERROR_SUCCESS);
    DWORD old = 0, size = sizeof old, type = 0;
    bool had = RegQueryValueExW(desktop, L"LogPixels", nullptr, &type,
                                reinterpret_cast<BYTE*>(&old), &size) == ERROR_SUCCESS;
    DWORD dpi = 144;
    RegSetValueExW(desktop, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                   sizeof dpi);
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) +
                        L"\" --gtest_filter=DialogFit.EveryTextFitsItsControlAtThisDpi";
    SetEnvironmentVariableW(L"HUSHPAD_FITDPI", L"144");
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION child{};
    bool started = CreateProcessW(self, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &start, &child);
    SetEnvironmentVariableW(L"HUSHPAD_FITDPI", nullptr);
    DWORD code = 1;
    if (started) {
        WaitForSingleObject(child.hProcess, 120000);
        GetExitCodeProcess(child.hProcess, &code);
        CloseHandle(child.hProcess);
        CloseHandle(child.hThread);
    }
    if (had)
        RegSetValueExW(desktop, L"LogPixels", 0, type, reinterpret_cast<const BYTE*>(&old),
                       sizeof old);
    else
        RegDeleteValueW(desktop, L"LogPixels");
    RegCloseKey(desktop);
    ASSERT_TRUE(started);
    EXPECT_EQ(code, 0u) << "the run at 144 DPI failed (its output is above)";
}

}  // namespace
