// The editor font as the user chooses it: the two stored settings in the registry, the font
// dialog opened on them, and the real Hushpad.exe applying a confirmed choice, now and at its
// next start, in both the ordinary and the portable mode.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver.h"
#include "fontsettings.h"
#include "resource.h"
#include "uitest.h"
#include "../common/ansi.h"

namespace {

const char kkey[] = "Software\\Quorvel\\Hushpad";
const int kfacelist = 0x470;
const int kstylelist = 0x471;
const int ksizebox = 0x472;
const int kbolditalic = 3;  // the style list holds regular, italic, bold, bold italic
// As long as a face may be: 31 characters and the terminator fill LOGFONT's 32 bytes.
const char klongface[] = "Hushpad Long Face Name For Test";
const char ktoolongface[] = "Hushpad Long Face Name For Tests";

// --- The registry ------------------------------------------------------------------------

struct RawValue {
    std::string name;
    DWORD type = 0;
    std::string bytes;
};

bool keyexists() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// The value as stored; false when the key or the value is missing.
bool readraw(const char* name, RawValue& out) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    char data[256];
    DWORD length = sizeof data;
    LONG result =
        RegQueryValueExA(key, name, nullptr, &out.type, reinterpret_cast<BYTE*>(data), &length);
    RegCloseKey(key);
    out.name = name;
    out.bytes.assign(data, result == ERROR_SUCCESS ? length : 0);
    return result == ERROR_SUCCESS;
}

void writeraw(const RawValue& value) {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, kkey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegSetValueExA(key, value.name.c_str(), 0, value.type,
                   reinterpret_cast<const BYTE*>(value.bytes.data()),
                   static_cast<DWORD>(value.bytes.size()));
    RegCloseKey(key);
}

RawValue face(const std::string& name) {
    return {"fontface", REG_SZ, name + '\0'};
}

RawValue size(DWORD points) {
    return {"fontsize", REG_DWORD, std::string(reinterpret_cast<const char*>(&points), 4)};
}

void deletekey() {
    RegDeleteKeyA(HKEY_CURRENT_USER, kkey);
}

// Every test starts without the key, as a user who never chose a font; whatever the key held
// before the test program ran is put back afterwards. Base is the fixture it adds this to.
template <class Base>
class Settings : public Base {
protected:
    static void SetUpTestSuite() {
        existed = keyexists();
        saved.clear();
        for (const char* name : {"fontface", "fontsize"}) {
            RawValue value;
            if (readraw(name, value)) saved.push_back(value);
        }
    }
    static void TearDownTestSuite() {
        deletekey();
        if (!existed) return;
        for (const RawValue& value : saved)
            writeraw(value);
        if (saved.empty()) {
            HKEY key = nullptr;
            RegCreateKeyExA(HKEY_CURRENT_USER, kkey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr);
            if (key) RegCloseKey(key);
        }
    }
    void SetUp() override {
        Base::SetUp();
        deletekey();
    }

    static inline bool existed = false;
    static inline std::vector<RawValue> saved;
};
using SettingsTest = Settings<::testing::Test>;

// --- Faces to choose from ----------------------------------------------------------------

int CALLBACK addfixedface(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM context) {
    auto faces = reinterpret_cast<std::vector<std::string>*>(context);
    std::string name = font->lfFaceName;
    if ((type & TRUETYPE_FONTTYPE) && (font->lfPitchAndFamily & 3) == FIXED_PITCH &&
        name[0] != '@' && name != "Courier New" && name != klongface) {
        for (const std::string& known : *faces) {
            if (known == name) return 1;
        }
        faces->push_back(name);
    }
    return 1;
}

// Fixed-pitch TrueType faces this process can use, other than the two the tests name.
std::vector<std::string> fixedfaces() {
    std::vector<std::string> faces;
    LOGFONTA all = {};
    all.lfCharSet = DEFAULT_CHARSET;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExA(screen, &all, addfixedface, reinterpret_cast<LPARAM>(&faces), 0);
    ReleaseDC(nullptr, screen);
    return faces;
}

// Wine has no "Courier New", nor a face with a 31-character name. Its font replacements, read
// when a process starts (so they reach the Hushpad.exe runs but not this process), add both as
// other names of a fixed face that exists; whatever is added here is removed again at the end.
// On Windows, where "Courier New" exists, the long name would need a font installed under it.
class FaceEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::vector<std::string> faces = fixedfaces();
        ASSERT_FALSE(faces.empty()) << "no fixed-pitch TrueType face to stand in";
        for (const char* name : {"Courier New", klongface}) {
            if (!present(name)) add(name, faces[0]);
        }
    }
    void TearDown() override {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kreplacements, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
            return;
        for (const std::string& name : added)
            RegDeleteValueA(key, name.c_str());
        RegCloseKey(key);
    }

private:
    static constexpr const char* kreplacements = "Software\\Wine\\Fonts\\Replacements";

    static int CALLBACK foundface(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM context) {
        *reinterpret_cast<bool*>(context) = true;
        return 0;
    }

    static bool present(const char* name) {
        LOGFONTA wanted = {};
        wanted.lfCharSet = DEFAULT_CHARSET;
        std::strcpy(wanted.lfFaceName, name);
        bool found = false;
        HDC screen = GetDC(nullptr);
        EnumFontFamiliesExA(screen, &wanted, foundface, reinterpret_cast<LPARAM>(&found), 0);
        ReleaseDC(nullptr, screen);
        HKEY key = nullptr;
        if (!found &&
            RegOpenKeyExA(HKEY_CURRENT_USER, kreplacements, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            found =
                RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
            RegCloseKey(key);
        }
        return found;
    }

    void add(const char* name, const std::string& target) {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kreplacements, 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr) != ERROR_SUCCESS)
            return;
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(target.c_str()),
                       static_cast<DWORD>(target.size() + 1));
        RegCloseKey(key);
        added.push_back(name);
    }

    std::vector<std::string> added;
};
const auto* const faceenvironment = ::testing::AddGlobalTestEnvironment(new FaceEnvironment);

// --- The font dialog ---------------------------------------------------------------------

struct DialogSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK visitfontdialog(HWND window, LPARAM context) {
    auto search = reinterpret_cast<DialogSearch*>(context);
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, "#32770") == 0 && IsWindowVisible(window) &&
        driver::windowprocess(window) == search->process && GetDlgItem(window, kfacelist) &&
        GetDlgItem(window, ksizebox)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The font dialog of process, found by its face list and size box (its caption is Wine's).
HWND waitfontdialog(DWORD process) {
    DWORD begin = GetTickCount();
    do {
        DialogSearch search{process, nullptr};
        EnumWindows(visitfontdialog, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        Sleep(20);
    } while (GetTickCount() - begin < driver::kwait);
    return nullptr;
}

// What the user does in the dialog: pick a face from the list and a style, type a size.
struct Choice {
    std::string face;
    int style;
    std::string size;
};

// Sets the dialog's fields as a user would and tells the dialog, the way the lists' own
// notifications do, so that it refreshes its styles and sizes for the new face.
bool fillin(HWND dialog, const Choice& choice) {
    HWND faces = GetDlgItem(dialog, kfacelist);
    LRESULT index = SendMessageA(faces, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(choice.face.c_str()));
    if (index == CB_ERR) return false;
    SendMessageA(faces, CB_SETCURSEL, index, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kfacelist, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(faces));
    HWND styles = GetDlgItem(dialog, kstylelist);
    SendMessageA(styles, CB_SETCURSEL, choice.style, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kstylelist, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(styles));
    // Typing into the size box leaves no list entry selected.
    HWND sizes = GetDlgItem(dialog, ksizebox);
    SendMessageA(sizes, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SendMessageA(sizes, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(choice.size.c_str()));
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(ksizebox, CBN_EDITCHANGE),
                 reinterpret_cast<LPARAM>(sizes));
    return true;
}

// --- The editor font of a running Hushpad ------------------------------------------------

struct EditorFont {
    std::string face;
    LONG twips = 0;
    bool bold = true;
    bool italic = true;
};

// The editor's default character format, read through a buffer in Hushpad's own memory: the
// control writes the record where the pointer says, and pointers do not cross processes.
bool editorfont(const uitest::Session& run, EditorFont& out) {
    HANDLE process = run.process.handle();
    void* remote =
        VirtualAllocEx(process, nullptr, sizeof(CHARFORMATA), MEM_COMMIT, PAGE_READWRITE);
    if (!remote) return false;
    CHARFORMATA format = {};
    format.cbSize = sizeof format;
    bool ok = WriteProcessMemory(process, remote, &format, sizeof format, nullptr);
    DWORD_PTR result = 0;
    ok = ok &&
         SendMessageTimeoutA(run.editor, EM_GETCHARFORMAT, SCF_DEFAULT,
                             reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 10000, &result);
    ok = ok && ReadProcessMemory(process, remote, &format, sizeof format, nullptr);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    if (!ok) return false;
    out.face = format.szFaceName;
    out.twips = format.yHeight;
    out.bold = (format.dwEffects & CFE_BOLD) != 0;
    out.italic = (format.dwEffects & CFE_ITALIC) != 0;
    return true;
}

// The editor shows face, regular, at points (the control keeps twips, rounded from pixels).
void expecteditorfont(const uitest::Session& run, const std::string& face, int points) {
    EditorFont font;
    ASSERT_TRUE(editorfont(run, font));
    EXPECT_EQ(font.face, face);
    EXPECT_NEAR(font.twips, points * 20, 10);
    EXPECT_FALSE(font.bold);
    EXPECT_FALSE(font.italic);
}

using uitest::eventually;

void closeprogram(uitest::Session& run) {
    driver::close(run.main);
    DWORD code = 0;
    EXPECT_TRUE(run.process.wait(driver::kwait, code));
}

// --- Tests -------------------------------------------------------------------------------

using StoredFontSettings = SettingsTest;

TEST_F(StoredFontSettings, ReadGiveTheStoredPairOrTheDefaultsValueByValue) {
    struct Case {
        const char* name;
        std::vector<RawValue> stored;
        std::string face;
        int size;
    };
    const std::string unterminated(32, 'X');
    const Case cases[] = {
        {"no key", {}, "Courier New", 10},
        {"both values", {face("Lucida Console"), size(14)}, "Lucida Console", 14},
        {"face of 31 characters", {face(klongface), size(12)}, klongface, 12},
        {"face of 32 characters", {face(ktoolongface), size(12)}, "Courier New", 12},
        // A fault here would read past the buffer looking for the end of the name.
        {"32 bytes without a terminator",
         {{"fontface", REG_BINARY, unterminated}, size(12)},
         "Courier New",
         12},
        {"face without size", {face("Lucida Console")}, "Lucida Console", 10},
        {"size without face", {size(16)}, "Courier New", 16},
        // The size's type is not consulted (a REG_DWORD only reading lost these), but it must
        // fit in four bytes.
        {"size as four binary bytes",
         {{"fontsize", REG_BINARY, std::string("\x0e\0\0\0", 4)}},
         "Courier New",
         14},
        {"size as two binary bytes",
         {{"fontsize", REG_BINARY, std::string("\x10\0", 2)}},
         "Courier New",
         16},
        {"size as a big-endian DWORD",
         {{"fontsize", REG_DWORD_BIG_ENDIAN, std::string("\0\0\0\x0c", 4)}},
         "Courier New",
         0x0c000000},
        {"size of eight bytes",
         {{"fontsize", REG_QWORD, std::string("\x0c\0\0\0\0\0\0\0", 8)}},
         "Courier New",
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deletekey();
        for (const RawValue& value : c.stored)
            writeraw(value);
        std::wstring readface = L"unset";
        int readsize = -1;
        readfontsettings(readface, readsize);
        EXPECT_EQ(ansi(readface.c_str()), c.face);
        EXPECT_EQ(readsize, c.size);
    }
}

TEST_F(StoredFontSettings, WriteStoresTheFaceAsStringAndTheSizeAsDword) {
    writefontsettings(wide(klongface), 11);
    RawValue stored;
    ASSERT_TRUE(readraw("fontface", stored));
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(stored.bytes, std::string(klongface) + '\0');
    ASSERT_TRUE(readraw("fontsize", stored));
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(stored.bytes, size(11).bytes);

    std::wstring readface;
    int readsize = 0;
    readfontsettings(readface, readsize);
    EXPECT_EQ(ansi(readface.c_str()), klongface);
    EXPECT_EQ(readsize, 11);
}

using FontDialog = SettingsTest;

// The user at an in-process font dialog: notes what it opened on, then chooses and answers.
struct DialogUser {
    int button = IDOK;
    std::string choice;
    std::string face, size;
    bool filled = false;

    static DWORD WINAPI run(void* context) {
        auto self = static_cast<DialogUser*>(context);
        HWND dialog = waitfontdialog(GetCurrentProcessId());
        if (!dialog) return 1;
        self->face = driver::itemtext(dialog, kfacelist);
        self->size = driver::itemtext(dialog, ksizebox);
        self->filled = fillin(dialog, {self->choice, kbolditalic, "12"});
        driver::click(dialog, self->button);
        return 0;
    }
};

// pickfont on this thread, the user at the dialog on another.
TEST_F(FontDialog, OpensOnTheStoredChoiceAndReportsOnlyAConfirmedFaceAndSize) {
    std::vector<std::string> faces = fixedfaces();
    ASSERT_GE(faces.size(), 2u);
    writeraw(face(faces[0]));
    writeraw(size(14));

    struct Answer {
        const char* name;
        int button;
        bool confirmed;
    };
    const Answer answers[] = {{"OK", IDOK, true}, {"Cancel", IDCANCEL, false}};
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.name);
        DialogUser seen;
        seen.button = answer.button;
        seen.choice = faces[1];
        HANDLE user = CreateThread(nullptr, 0, DialogUser::run, &seen, 0, nullptr);
        std::wstring chosen = L"untouched";
        int chosensize = -1;
        bool confirmed = pickfont(nullptr, chosen, chosensize);
        std::string chosenface = ansi(chosen.c_str());
        WaitForSingleObject(user, driver::kwait);
        CloseHandle(user);

        EXPECT_EQ(seen.face, faces[0]);
        EXPECT_EQ(seen.size, "14");
        EXPECT_TRUE(seen.filled);
        EXPECT_EQ(confirmed, answer.confirmed);
        EXPECT_EQ(chosenface, answer.confirmed ? faces[1] : "untouched");
        EXPECT_EQ(chosensize, answer.confirmed ? 12 : -1);
    }
}

class FontInHushpad : public Settings<uitest::UiTest> {};

TEST_F(FontInHushpad, WithoutStoredChoiceCourierNew10AndCancelLeavesItThatWay) {
    ASSERT_TRUE(startnew());
    expecteditorfont(run, "Courier New", 10);

    uitest::choose(run.main, IDM_CHOOSEFONT);
    HWND dialog = waitfontdialog(run.id());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(driver::itemtext(dialog, kfacelist), "Courier New");
    EXPECT_EQ(driver::itemtext(dialog, ksizebox), "10");
    ASSERT_TRUE(fillin(dialog, {klongface, kbolditalic, "14"}));
    driver::click(dialog, IDCANCEL);
    ASSERT_TRUE(driver::waitgone(dialog));

    expecteditorfont(run, "Courier New", 10);
    EXPECT_FALSE(keyexists());
    closeprogram(run);
    EXPECT_FALSE(keyexists()) << "nothing is stored unless the dialog is confirmed";
}

// The portable marker moves the temporary copies, never the settings.
class ConfirmedFont : public Settings<uitest::UiTestWithParam<bool>> {};

TEST_P(ConfirmedFont, IsStoredAppliedAndAppliedAgainAtTheNextStart) {
    bool portable = GetParam();
    if (portable) {
        ASSERT_TRUE(driver::writefile(folder + "Hushpad.portable", ""));
    }

    {
        uitest::Session run;
        ASSERT_TRUE(uitest::start(run, exe));
        uitest::choose(run.main, IDM_CHOOSEFONT);
        HWND dialog = waitfontdialog(run.id());
        ASSERT_NE(dialog, nullptr);
        // Bold italic and half a point are offered by the dialog but not kept. (Wine's dialog
        // reads the typed size as whole points, 10.5 as 10; Windows reports 10.5.)
        ASSERT_TRUE(fillin(dialog, {klongface, kbolditalic, "10.5"}));
        driver::click(dialog, IDOK);
        ASSERT_TRUE(driver::waitgone(dialog));

        // The program stores the choice once the dialog has returned to it.
        RawValue stored;
        ASSERT_TRUE(eventually([&] { return readraw("fontsize", stored); }));
        ASSERT_TRUE(readraw("fontface", stored));
        EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(stored.bytes, std::string(klongface) + '\0');
        ASSERT_TRUE(readraw("fontsize", stored));
        EXPECT_EQ(stored.type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(stored.bytes, size(10).bytes);
        expecteditorfont(run, klongface, 10);
        closeprogram(run);
    }
    {
        uitest::Session run;
        ASSERT_TRUE(uitest::start(run, exe));
        expecteditorfont(run, klongface, 10);
        uitest::choose(run.main, IDM_CHOOSEFONT);
        HWND dialog = waitfontdialog(run.id());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(driver::itemtext(dialog, kfacelist), klongface);
        EXPECT_EQ(driver::itemtext(dialog, ksizebox), "10");
        driver::click(dialog, IDCANCEL);
        ASSERT_TRUE(driver::waitgone(dialog));
        closeprogram(run);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ConfirmedFont, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Portable" : "Ordinary");
                         });

int CALLBACK countvertical(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM count) {
    if (font->lfFaceName[0] == '@') ++*reinterpret_cast<int*>(count);
    return 1;
}

// Regression: the dialog listed the vertical forms ("@AR PL UMing TW"), which lie on their side
// in the editor.
TEST_F(FontInHushpad, DialogListsNoVerticalFaces) {
    int vertical = 0;
    LOGFONTA all = {};
    all.lfCharSet = DEFAULT_CHARSET;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExA(screen, &all, countvertical, reinterpret_cast<LPARAM>(&vertical), 0);
    ReleaseDC(nullptr, screen);
    ASSERT_GT(vertical, 0) << "this system has no vertical faces to leave out";

    ASSERT_TRUE(startnew());
    uitest::choose(run.main, IDM_CHOOSEFONT);
    HWND dialog = waitfontdialog(run.id());
    ASSERT_NE(dialog, nullptr);
    HWND faces = GetDlgItem(dialog, kfacelist);
    LRESULT count = SendMessageA(faces, CB_GETCOUNT, 0, 0);
    EXPECT_GT(count, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char face[LF_FACESIZE * 2] = {};
        if (SendMessageA(faces, CB_GETLBTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof face))
            continue;
        SendMessageA(faces, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(face));
        EXPECT_NE(face[0], '@') << face;
    }
    driver::click(dialog, IDCANCEL);
    ASSERT_TRUE(driver::waitgone(dialog));
    closeprogram(run);
}

}  // namespace
