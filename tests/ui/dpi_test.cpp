// Hushpad at another screen DPI: the program asks for per-monitor awareness, a window without a
// stored size opens at 480 x 320 scaled to the DPI (a stored size as stored), the editor font and
// the dialogs grow with the DPI, and a window moved to a monitor of another DPI follows it.
//
// Depends on Wine: the DPI of a run is the prefix's HKCU\Control Panel\Desktop LogPixels, which a
// process reads as it starts (no wineserver restart is needed); Wine has one DPI for all monitors
// and never sends WM_DPICHANGED, so that message is sent here as Windows would send it. The tests
// that set LogPixels change it for every process started meanwhile: run them alone (ctest -j1),
// in a prefix at 96 DPI, since Wine shows a test program started at another DPI the windows of
// Hushpad scaled.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "uitest.h"
#include "../../ui/resource.h"

using namespace uitest;

namespace {

const wchar_t kdesktopkey[] = L"Control Panel\\Desktop";

// The vertical distance between the first two rows of editor (its text must have two lines),
// from the positions of their first characters (EM_POSFROMCHAR in its edit-control form, which
// crosses processes).
int rowpitch(HWND editor) {
    LRESULT second = SendMessageW(editor, EM_LINEINDEX, 1, 0);
    LRESULT top = SendMessageW(editor, EM_POSFROMCHAR, 0, 0);
    LRESULT next = SendMessageW(editor, EM_POSFROMCHAR, static_cast<WPARAM>(second), 0);
    return static_cast<short>(HIWORD(next)) - static_cast<short>(HIWORD(top));
}

SIZE clientsize(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    return SIZE{rect.right, rect.bottom};
}

UINT screendpi() {
    HDC screen = GetDC(nullptr);
    UINT dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    return dpi;
}

// Whether the monitors follow the prefix's LogPixels. Wine 10 keeps its monitors at 96 whatever
// LogPixels says (the system DPI, which the system's dialogs take, follows it; a window aware of
// monitors is given its monitor's), so there a run at another DPI has nothing of the window's to
// measure; Wine 8 gives every window the LogPixels DPI.
bool monitorsfollowlogpixels() {
    return winemajor() < 10;
}

// Whether measured is scale times reference, give or take a pixel of rounding for each part of
// it that scales on its own.
void expectscaled(LONG reference, LONG measured, int dpi, LONG slack) {
    LONG expected = MulDiv(reference, dpi, 96);
    EXPECT_LE(std::labs(measured - expected), slack)
        << reference << " became " << measured << " at " << dpi << " DPI";
}

// The fixture's runs start at the DPI setlogpixels gives them; TearDown puts the prefix's value
// back as it was (absent: Wine's 96).
class DpiTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kdesktopkey, 0, nullptr, 0,
                                                 KEY_READ | KEY_WRITE, nullptr, &key, nullptr));
        desktop = key;
        DWORD type = 0, length = sizeof saved;
        hadvalue = RegQueryValueExW(desktop, L"LogPixels", nullptr, &type,
                                    reinterpret_cast<BYTE*>(&saved), &length) == ERROR_SUCCESS;
    }
    void TearDown() override {
        if (!desktop) return;
        if (hadvalue)
            RegSetValueExW(desktop, L"LogPixels", 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&saved), sizeof saved);
        else
            RegDeleteValueW(desktop, L"LogPixels");
        RegCloseKey(desktop);
    }
    bool setlogpixels(DWORD dpi) {
        return RegSetValueExW(desktop, L"LogPixels", 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&dpi), sizeof dpi) == ERROR_SUCCESS;
    }

    HKEY desktop = nullptr;
    bool hadvalue = false;
    DWORD saved = 96;
};

struct SizeCase {
    const char* name;
    DWORD dpi;
    uint32_t storedwidth, storedheight;  // 0: the note stores none
    LONG width, height;                  // the window's outer size
};

const SizeCase sizecases[] = {
    {"NoStoredSizeAt96", 96, 0, 0, 480, 320},
    {"NoStoredSizeAt144", 144, 0, 0, 720, 480},
    // A stored size is the real pixels it was saved at, whatever the DPI now.
    {"StoredSizeStaysAt144", 144, 640, 452, 640, 452},
    {"StoredHeightAloneAt144", 144, 0, 746, 720, 746},
    {"StoredWidthAloneAt144", 144, 1032, 0, 1032, 480},
};

class DpiWindowSize : public DpiTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(DpiWindowSize, DefaultScalesStoredStays) {
    const SizeCase& c = GetParam();
    if (c.dpi != 96 && !monitorsfollowlogpixels())
        GTEST_SKIP() << "Wine 10's monitors stay at 96 DPI whatever LogPixels says";
    ASSERT_TRUE(setlogpixels(c.dpi));
    if (c.storedwidth || c.storedheight) {
        Note note;
        note.text = "sized";
        note.width = c.storedwidth;
        note.height = c.storedheight;
        ASSERT_TRUE(opennote(note, "dpi"));
    } else {
        ASSERT_TRUE(startnew());
    }
    SIZE size = outersize(run.main);
    EXPECT_EQ(c.width, size.cx);
    EXPECT_EQ(c.height, size.cy);
}

INSTANTIATE_TEST_SUITE_P(Cases, DpiWindowSize, testing::ValuesIn(sizecases),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                             return std::string(info.param.name);
                         });

using DpiScaling = DpiTest;

// The editor's rows, the Find dialog (the system's) and the Go To dialog (the program's own) at
// 144 DPI are half as large again as at 96.
TEST_F(DpiScaling, EditorFontAndDialogsGrowWithTheDpi) {
    struct Measure {
        int pitch = 0;
        SIZE find{}, go{};
    };
    auto measure = [this](DWORD dpi, Measure& out) {
        ASSERT_TRUE(setlogpixels(dpi));
        Session each;
        ASSERT_TRUE(start(each, exe));
        type(each.editor, "first\nsecond");
        out.pitch = rowpitch(each.editor);
        choose(each.main, IDM_FIND);
        HWND find =
            driver::waitwindow({"#32770", nullptr, nullptr, each.id(), nullptr, kfindfield});
        ASSERT_TRUE(find);
        out.find = clientsize(find);
        ASSERT_TRUE(driver::click(find, IDCANCEL));
        ASSERT_TRUE(driver::waitgone(find));
        choose(each.main, IDM_GOTO);
        HWND go = driver::waitdialog(nullptr, each.id());
        ASSERT_TRUE(go);
        out.go = clientsize(go);
        ASSERT_TRUE(driver::click(go, IDCANCEL));
        ASSERT_TRUE(driver::waitgone(go));
    };
    Measure at96, at144;
    measure(96, at96);
    measure(144, at144);
    ASSERT_GT(at96.pitch, 0);
    // The editor follows its window's DPI; the dialogs the system's (both 144 where Wine's
    // monitors follow LogPixels, as Windows' follow the display settings).
    if (monitorsfollowlogpixels())
        expectscaled(at96.pitch, at144.pitch, 144, 2);
    else
        std::printf("editor rows not measured: Wine 10's monitors stay at 96 DPI\n");
    // Inside the frame: dialog units, from the dialog font's size in pixels, which rounds.
    expectscaled(at96.find.cx, at144.find.cx, 144, 6);
    expectscaled(at96.find.cy, at144.find.cy, 144, 6);
    expectscaled(at96.go.cx, at144.go.cx, 144, 6);
    expectscaled(at96.go.cy, at144.go.cy, 144, 6);
}

// The text of the first element named tag in xml (its attributes skipped); empty when none.
std::string element(const std::string& xml, const std::string& tag) {
    size_t open = xml.find("<" + tag + " ");
    if (open == std::string::npos) open = xml.find("<" + tag + ">");
    if (open == std::string::npos) return "";
    size_t from = xml.find('>', open) + 1, to = xml.find("</" + tag + ">", from);
    return to == std::string::npos ? "" : xml.substr(from, to - from);
}

// Depends on Wine: it takes every process for per-monitor aware whatever its manifest says, so
// the test reads what Windows reads, the manifest inside the Hushpad.exe under test. Windows 10
// from 1607 takes dpiAwareness (the first form it knows), earlier ones dpiAware.
TEST(DpiManifest, ShippedProgramAsksForPerMonitorAwareness) {
    HMODULE program = LoadLibraryExA(driver::hushpadexe().c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_TRUE(program);
    HRSRC found = FindResourceA(program, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_TRUE(found);
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(program, found)));
    std::string manifest(bytes, SizeofResource(program, found));
    FreeLibrary(program);
    EXPECT_EQ("true/pm", element(manifest, "dpiAware"));
    EXPECT_EQ("PerMonitorV2, PerMonitor", element(manifest, "dpiAwareness"));
}

// A window sent WM_DPICHANGED takes the suggested rectangle and its editor font the same points
// at the new DPI; back at the old DPI it is as it was.
TEST(DpiChange, WindowAndEditorFontFollowTheMonitor) {
    LocalWindow local;
    ASSERT_TRUE(local.main);
    type(local.editor, "first\nsecond");
    settle(local.main);
    const int before = rowpitch(local.editor);
    ASSERT_GT(before, 0);
    const UINT dpi = screendpi();
    struct Step {
        UINT dpi;
        RECT suggested;
    };
    const Step steps[] = {{dpi * 3 / 2, {40, 30, 40 + 720, 30 + 480}},
                          {dpi * 2, {10, 20, 10 + 960, 20 + 640}},
                          {dpi, {50, 60, 50 + 480, 60 + 320}}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.dpi);
        RECT suggested = step.suggested;
        SendMessageW(local.main, WM_DPICHANGED, MAKEWPARAM(step.dpi, step.dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        RECT now{};
        GetWindowRect(local.main, &now);
        EXPECT_TRUE(EqualRect(&now, &step.suggested));
        expectscaled(before, rowpitch(editorof(local.main)), static_cast<int>(step.dpi * 96 / dpi),
                     2);
    }
    EXPECT_EQ(before, rowpitch(editorof(local.main)));
}

}  // namespace
