// The settings under HKCU\Software\Quorvel\Hushpad across versions and code pages: what an
// earlier, ANSI version stored (the font face through RegSetValueExA in code page 950 bytes, the
// switches as DWORDs) is read by this one, and a font face code page 950 cannot spell is stored
// and read back exactly by the real Hushpad.exe, whether the user chose it or found it stored.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <cwchar>
#include <string>
#include <vector>

#include "uitest.h"
#include "../../ui/fontsettings.h"
#include "../../ui/resource.h"
#include "../common/utf16.h"

using namespace uitest;

namespace {

const wchar_t kkey[] = L"Software\\Quorvel\\Hushpad";
const wchar_t kreplacements[] = L"Software\\Wine\\Fonts\\Replacements";
const int kfacelist = 0x470;
const int ksizebox = 0x472;

// Faces outside code page 950: Hangul, and a Latin accent that a best-fit conversion would turn
// into another plausible face name ("Cafe Mono").
const wchar_t* const kfaces[] = {L"맑은 고딕", L"Café Mono"};

void deletekey() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kkey);
}

void writeansi(const char* name, DWORD type, const std::string& bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quorvel\\Hushpad", 0,
                                             nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

void writeansidword(const char* name, DWORD value) {
    writeansi(name, REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value));
}

void writewideface(const std::wstring& face) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kkey, 0, nullptr, 0, KEY_WRITE,
                                             nullptr, &key, nullptr));
    RegSetValueExW(key, L"fontface", 0, REG_SZ, reinterpret_cast<const BYTE*>(face.c_str()),
                   static_cast<DWORD>((face.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// The stored face as the registry keeps it (UTF-16, terminator dropped); empty when missing.
std::wstring storedface() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return L"";
    wchar_t data[128] = {};
    DWORD length = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    LONG result =
        RegQueryValueExW(key, L"fontface", nullptr, &type, reinterpret_cast<BYTE*>(data), &length);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_SZ ? data : L"";
}

int CALLBACK addfixed(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM context) {
    if ((type & TRUETYPE_FONTTYPE) && (font->lfPitchAndFamily & 3) == FIXED_PITCH &&
        font->lfFaceName[0] != L'@')
        reinterpret_cast<std::vector<std::wstring>*>(context)->push_back(font->lfFaceName);
    return 1;
}

// Wine has none of the faces named here: its font replacements, read when a process starts (so
// they reach the Hushpad.exe runs), add them as other names of a fixed face that exists, and the
// font dialog lists them. Removed again at the end.
class FaceNames : public ::testing::Environment {
public:
    void SetUp() override {
        std::vector<std::wstring> fixed;
        LOGFONTW all = {};
        all.lfCharSet = DEFAULT_CHARSET;
        HDC screen = GetDC(nullptr);
        EnumFontFamiliesExW(screen, &all, addfixed, reinterpret_cast<LPARAM>(&fixed), 0);
        ReleaseDC(nullptr, screen);
        ASSERT_FALSE(fixed.empty()) << "no fixed-pitch TrueType face to stand in";
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kreplacements, 0, nullptr, 0,
                                                 KEY_WRITE, nullptr, &key, nullptr));
        std::vector<const wchar_t*> names(std::begin(kfaces), std::end(kfaces));
        names.push_back(L"細明體");
        for (const wchar_t* name : names) {
            if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
                continue;
            RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(fixed[0].c_str()),
                           static_cast<DWORD>((fixed[0].size() + 1) * sizeof(wchar_t)));
            added.push_back(name);
        }
        RegCloseKey(key);
    }
    void TearDown() override {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kreplacements, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
            return;
        for (const std::wstring& name : added)
            RegDeleteValueW(key, name.c_str());
        RegCloseKey(key);
        deletekey();
    }

private:
    std::vector<std::wstring> added;
};
const auto* const facenames = ::testing::AddGlobalTestEnvironment(new FaceNames);

// The editor's default character format (face in UTF-16, height in twips), read through a
// buffer in Hushpad's own memory: pointers do not cross processes.
bool editorfont(const Session& run, std::wstring& face, LONG& twips) {
    HANDLE process = run.process.handle();
    void* remote =
        VirtualAllocEx(process, nullptr, sizeof(CHARFORMATW), MEM_COMMIT, PAGE_READWRITE);
    if (!remote) return false;
    CHARFORMATW format = {};
    format.cbSize = sizeof format;
    bool ok = WriteProcessMemory(process, remote, &format, sizeof format, nullptr);
    DWORD_PTR result = 0;
    ok = ok && SendMessageTimeoutW(run.editor, EM_GETCHARFORMAT, SCF_DEFAULT,
                                   reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 10000,
                                   &result);
    ok = ok && ReadProcessMemory(process, remote, &format, sizeof format, nullptr);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    if (!ok) return false;
    face = format.szFaceName;
    twips = format.yHeight;
    return true;
}

void expectface(const Session& run, const std::wstring& expected) {
    std::wstring face;
    LONG twips = 0;
    ASSERT_TRUE(editorfont(run, face, twips));
    EXPECT_EQ(toutf8(expected), toutf8(face));
}

// The font dialog of process, found by its face list and size box (its caption is Wine's).
HWND waitfontdialog(DWORD process) {
    driver::WindowQuery query;
    query.classname = "#32770";
    query.processid = process;
    query.control = kfacelist;
    return driver::waitwindow(query);
}

class Settings : public UiTest {
protected:
    void SetUp() override {
        deletekey();
        UiTest::SetUp();
    }
    void TearDown() override { deletekey(); }
};

using EarlierSettings = Settings;

// What the ANSI version 1.3x left: its font face was written in code page 950 bytes.
void writeearliersettings() {
    writeansi("fontface", REG_SZ, incodepage(L"細明體", 950) + '\0');
    writeansidword("fontsize", 14);
    writeansidword("wordwrap", 0);
    writeansidword("statusbar", 1);
    writeansidword("zoom", 150);
    writeansidword("idlelock", 15 * 60);
    writeansidword("capturehidden", 0);
    writeansidword("clearclipboard", 0);
}

TEST_F(EarlierSettings, AreReadByTheProgram) {
    ASSERT_EQ(950u, GetACP()) << "the earlier version's bytes are code page 950";
    writeearliersettings();
    ASSERT_TRUE(startnew());
    std::wstring face;
    LONG twips = 0;
    ASSERT_TRUE(editorfont(run, face, twips));
    EXPECT_EQ(toutf8(L"細明體"), toutf8(face));
    EXPECT_NEAR(14 * 20, twips, 10);
    // Word wrap off: a long line stays one line.
    std::wstring longline(800, L'x');
    SendMessageW(run.editor, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(longline.c_str()));
    EXPECT_EQ(1, SendMessageW(run.editor, EM_GETLINECOUNT, 0, 0)) << "word wrap is on";
    HWND bar = statusbarof(run.main);
    ASSERT_TRUE(bar && IsWindowVisible(bar));
    DWORD begin = GetTickCount();
    while (statuswidetext(bar, 1) != L"150%" && GetTickCount() - begin < 5000)
        Sleep(20);
    EXPECT_EQ("150%", toutf8(statuswidetext(bar, 1)));
}

// The switches only the menus show; in-process, as Wine keeps menus private to their process.
TEST_F(EarlierSettings, MenusShowTheStoredSwitches) {
    writeearliersettings();
    writeansidword("statusbar", 0);
    LocalWindow window;
    ASSERT_TRUE(window.main);
    HMENU view = openmenubar(window.main, 2);
    ASSERT_TRUE(view);
    auto checked = [](HMENU menu, UINT id) {
        return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
    };
    EXPECT_FALSE(checked(view, IDM_WORDWRAP));
    EXPECT_FALSE(checked(view, IDM_STATUSBAR));
    EXPECT_TRUE(checked(view, IDM_LOCK15));
    EXPECT_FALSE(checked(view, IDM_LOCKOFF));
    EXPECT_FALSE(checked(view, IDM_CAPTUREHIDDEN));
    closemenus(window.main);
    HMENU edit = openmenubar(window.main, 1);
    ASSERT_TRUE(edit);
    EXPECT_FALSE(checked(edit, IDM_CLEARCLIPBOARD));
    closemenus(window.main);
}

class FaceOutside950 : public Settings, public ::testing::WithParamInterface<const wchar_t*> {};

// Regression: the ANSI calls stored and read such a face as '?' or a best-fit look-alike.
TEST_P(FaceOutside950, IsReadStoredAndReadBackExactly) {
    const std::wstring face = GetParam();
    writewideface(face);
    {
        Session found;
        ASSERT_TRUE(start(found, exe));
        SCOPED_TRACE("stored before the start");
        expectface(found, face);
        driver::close(found.main);
        DWORD code = 1;
        EXPECT_TRUE(found.process.wait(driver::kwait, code));
    }

    deletekey();
    ASSERT_TRUE(startnew());
    choose(run.main, IDM_CHOOSEFONT);
    HWND dialog = waitfontdialog(run.id());
    ASSERT_TRUE(dialog);
    HWND faces = GetDlgItem(dialog, kfacelist);
    LRESULT index = SendMessageW(faces, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(face.c_str()));
    ASSERT_NE(CB_ERR, index) << "the font dialog does not list the face";
    SendMessageW(faces, CB_SETCURSEL, index, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kfacelist, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(faces));
    ASSERT_TRUE(driver::click(dialog, IDOK));
    ASSERT_TRUE(driver::waitgone(dialog));
    settle(run.main);
    EXPECT_EQ(toutf8(face), toutf8(storedface())) << "stored";
    SCOPED_TRACE("chosen in the dialog");
    expectface(run, face);
}

INSTANTIATE_TEST_SUITE_P(Faces, FaceOutside950, ::testing::ValuesIn(kfaces),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) {
                             return std::string(info.index == 0 ? "Hangul" : "LatinAccent");
                         });

}  // namespace
