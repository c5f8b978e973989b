// The About box as a user meets it: its two links (colour, underline, hand cursor, opening through
// the shell), how the links share their font and the dialog, what closes the box, and the box
// opened from Hushpad.exe's Help menu.
//
// Mostly the box runs in-process on a user-interface thread of its own, as showabout runs it for
// the main window; the test thread works it with the real pointer (Xvfb under Wine) and posted
// keys, and reads state on the UI thread through a helper window.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "about.h"
#include "driver.h"
#include "resource.h"
#include "uitest.h"
#include "../common/ansi.h"

namespace {

const char kcaption[] = "Hushpad::關於";
// The window property through which links find their objects (backslash and braces included).
const char klinkproperty[] = "_Hyperlink_Object_Pointer_\\{AFEED740-CC6D-47c5-831D-9848FD916EEF}";
const COLORREF kblue = 0x00FF0000;
const COLORREF kpurple = 0x00800080;

// What Hyperlink::open handed to the shell.
struct ShellRequest {
    ULONG mask;
    HWND owner;
    std::string verb;
    std::string file;
    bool parameters;
    bool directory;
    int show;
};

std::mutex requestlock;
std::vector<ShellRequest> requests;

BOOL WINAPI recordshell(SHELLEXECUTEINFOW* info) {
    std::lock_guard<std::mutex> hold(requestlock);
    requests.push_back({info->fMask, info->hwnd, info->lpVerb ? ansi(info->lpVerb) : "",
                        info->lpFile ? ansi(info->lpFile) : "", info->lpParameters != nullptr,
                        info->lpDirectory != nullptr, info->nShow});
    return TRUE;
}

std::vector<ShellRequest> takerequests() {
    std::lock_guard<std::mutex> hold(requestlock);
    std::vector<ShellRequest> taken;
    taken.swap(requests);
    return taken;
}

// The program registers the atom at start-up and releases it at exit; so does this test program.
class LinkAtomEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        registerlinkatom();
        linkshellexecute = recordshell;
    }
    void TearDown() override { releaselinkatom(); }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new LinkAtomEnvironment);

int brightness(COLORREF colour) {
    return GetRValue(colour) + GetGValue(colour) + GetBValue(colour);
}

// Blue ink: much more blue than red. Purple ink: red and blue alike, well above green.
bool blueish(COLORREF ink) {
    return GetBValue(ink) > GetRValue(ink) + 80;
}
bool purplish(COLORREF ink) {
    return std::abs(GetBValue(ink) - GetRValue(ink)) < 40 && GetRValue(ink) > GetGValue(ink) + 40;
}

const UINT krun = WM_APP + 1;    // sent: run a function on the UI thread
const UINT kfence = WM_APP + 2;  // posted: set an event once the messages posted before it ran

LRESULT CALLBACK helperproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == krun) {
        (*reinterpret_cast<std::function<void()>*>(lparam))();
        return 0;
    }
    if (message == kfence) {
        SetEvent(reinterpret_cast<HANDLE>(lparam));
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// One opening of the About box on a UI thread of its own, owned by a hidden window of that
// thread, which also runs the test's probes there.
class AboutBox {
public:
    AboutBox() {
        ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread = CreateThread(nullptr, 0, run, this, 0, nullptr);
        WaitForSingleObject(ready, driver::kwait);
        dialog = driver::waitdialog(kcaption, GetCurrentProcessId());
    }
    ~AboutBox() {
        if (!closed(0) && dialog)
            PostMessageA(dialog, WM_COMMAND, IDC_ABOUTOK,
                         reinterpret_cast<LPARAM>(item(IDC_ABOUTOK)));
        if (WaitForSingleObject(thread, driver::kwait) != WAIT_OBJECT_0) TerminateThread(thread, 1);
        CloseHandle(thread);
        CloseHandle(ready);
    }
    AboutBox(const AboutBox&) = delete;
    AboutBox& operator=(const AboutBox&) = delete;

    HWND dialog = nullptr;
    HWND item(int id) const { return GetDlgItem(dialog, id); }

    // Runs work on the UI thread and returns when it is done.
    void onui(std::function<void()> work) {
        SendMessageA(owner, krun, 0, reinterpret_cast<LPARAM>(&work));
    }
    // Returns once everything posted to the UI thread before this call has been handled.
    void fence() {
        HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        PostMessageA(owner, kfence, 0, reinterpret_cast<LPARAM>(done));
        WaitForSingleObject(done, driver::kwait);
        CloseHandle(done);
    }
    // True once showabout has returned and its thread has ended.
    bool closed(DWORD timeout = driver::kwait) {
        return WaitForSingleObject(thread, timeout) == WAIT_OBJECT_0;
    }

    // The text colour the dialog sets for a static control's repaint.
    COLORREF textcolour(int id) { return textcolour(item(id)); }
    COLORREF textcolour(HWND control) {
        COLORREF colour = CLR_INVALID;
        onui([&] {
            HDC dc = CreateCompatibleDC(nullptr);
            SetTextColor(dc, RGB(1, 2, 3));
            SendMessageA(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(control));
            colour = GetTextColor(dc);
            DeleteDC(dc);
        });
        return colour;
    }
    // The darkest pixel of control id as it is on the screen: the core of its letters. (Text is
    // drawn smoothed, so no pixel need carry the text colour exactly.)
    COLORREF ink(int id) {
        COLORREF darkest = RGB(255, 255, 255);
        onui([&] {
            HWND control = item(id);
            RECT client;
            GetClientRect(control, &client);
            HDC dc = GetDC(control);
            for (LONG y = client.top; y < client.bottom; ++y) {
                for (LONG x = client.left; x < client.right; ++x) {
                    COLORREF pixel = GetPixel(dc, x, y);
                    if (brightness(pixel) < brightness(darkest)) darkest = pixel;
                }
            }
            ReleaseDC(control, dc);
        });
        return darkest;
    }
    // The description: the one static with a sunken edge (it has no ID of its own).
    HWND description() const {
        for (HWND child = GetWindow(dialog, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            if (GetWindowLongA(child, GWL_STYLE) & SS_SUNKEN) return child;
        }
        return nullptr;
    }
    // The font a control draws with.
    HFONT font(int id) { return reinterpret_cast<HFONT>(SendMessageA(item(id), WM_GETFONT, 0, 0)); }

private:
    static DWORD WINAPI run(void* context) {
        auto self = static_cast<AboutBox*>(context);
        WNDCLASSA helperclass = {};
        helperclass.lpfnWndProc = helperproc;
        helperclass.hInstance = GetModuleHandleA(nullptr);
        helperclass.lpszClassName = "HushpadAboutTestOwner";
        RegisterClassA(&helperclass);
        self->owner = CreateWindowA("HushpadAboutTestOwner", "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10,
                                    nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        SetEvent(self->ready);
        showabout(self->owner);
        DestroyWindow(self->owner);
        return 0;
    }

    HANDLE ready = nullptr;
    HANDLE thread = nullptr;
    HWND owner = nullptr;
};

// The real pointer, moved by the system as a mouse would move it (Xvfb under Wine).
void pointerto(POINT where) {
    SetCursorPos(where.x, where.y);
}

void pointeraway() {
    pointerto(POINT{0, 0});
}

// The pointer carried to where as a mouse carries it, a few pixels at a time, 8 ms apart (a
// 125 Hz mouse), not in one jump. Under Wine 10 a jump back onto a link within a moment of its
// letting go of the capture can go unseen until the pointer moves again (Wine 8 sees it); a
// mouse always moves again.
void glideto(POINT where) {
    POINT at;
    GetCursorPos(&at);
    for (;;) {
        LONG dx = where.x - at.x, dy = where.y - at.y;
        LONG steps = (std::max(std::labs(dx), std::labs(dy)) + 3) / 4;
        if (steps <= 1) break;
        at.x += dx / steps;
        at.y += dy / steps;
        pointerto(at);
        Sleep(8);
    }
    pointerto(where);
}

POINT insideof(HWND control) {
    RECT frame;
    GetWindowRect(control, &frame);
    return POINT{frame.left + 4, (frame.top + frame.bottom) / 2};
}

void leftclick() {
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
}

using uitest::eventually;

bool underlined(HFONT font) {
    LOGFONTA attributes = {};
    return GetObjectA(font, sizeof attributes, &attributes) && attributes.lfUnderline;
}

TEST(AboutBoxLinks, BothAddressesShareOneUnderlinedFontAndOneDialogSubclass) {
    pointeraway();
    HFONT shared = nullptr;
    {
        AboutBox box;
        ASSERT_NE(box.dialog, nullptr);
        EXPECT_EQ(driver::itemtext(box.dialog, IDC_LINKSITE), HUSHPAD_SITEURL);
        EXPECT_EQ(driver::itemtext(box.dialog, IDC_LINKISSUES), HUSHPAD_ISSUESURL);
        EXPECT_NE(Hyperlink::fromcontrol(box.item(IDC_LINKSITE)), nullptr);
        EXPECT_NE(Hyperlink::fromcontrol(box.item(IDC_LINKISSUES)), nullptr);
        EXPECT_EQ(Hyperlink::attachedcount(), 2);

        shared = Hyperlink::sharedunderlinefont();
        EXPECT_TRUE(underlined(shared));
        LOGFONTA dialogfont = {}, linkfont = {};
        GetObjectA(box.font(IDC_LINKSITE), sizeof dialogfont, &dialogfont);
        GetObjectA(shared, sizeof linkfont, &linkfont);
        EXPECT_STREQ(linkfont.lfFaceName, dialogfont.lfFaceName);
        EXPECT_EQ(linkfont.lfHeight, dialogfont.lfHeight);

        // Subclassing the dialog once per link would save our own procedure as the previous one
        // and the dialog would call itself for ever.
        ATOM atom = GlobalFindAtomA(klinkproperty);
        ASSERT_NE(atom, 0);
        HANDLE previous = GetPropA(box.dialog, MAKEINTATOM(atom));
        EXPECT_EQ(reinterpret_cast<LONG_PTR>(previous), GetClassLongPtrW(box.dialog, GCLP_WNDPROC));
        EXPECT_NE(reinterpret_cast<LONG_PTR>(previous),
                  GetWindowLongPtrW(box.dialog, GWLP_WNDPROC));

        ASSERT_TRUE(driver::click(box.dialog, IDC_ABOUTOK));
        ASSERT_TRUE(box.closed());
    }
    EXPECT_EQ(Hyperlink::attachedcount(), 0);
    EXPECT_EQ(Hyperlink::sharedunderlinefont(), nullptr);
    EXPECT_EQ(GetObjectType(shared), 0u) << "the shared font outlived the last link";
    EXPECT_TRUE(takerequests().empty());
}

TEST(AboutBoxLinks, UnderlineAndHandCursorOnlyWhileThePointerIsOver) {
    pointeraway();
    AboutBox box;
    ASSERT_NE(box.dialog, nullptr);
    HWND site = box.item(IDC_LINKSITE);
    HFONT plain = box.font(IDC_LINKSITE);
    RECT frame;
    GetWindowRect(site, &frame);

    // Ways off the link: across each edge. The right and bottom edges are outside the control;
    // left and above the pointer's coordinates are negative while the link holds the capture.
    struct Exit {
        const char* name;
        POINT where;
    };
    const Exit exits[] = {
        {"left", {frame.left - 1, (frame.top + frame.bottom) / 2}},
        {"above", {frame.left + 10, frame.top - 1}},
        {"right", {frame.right, (frame.top + frame.bottom) / 2}},
        {"below", {frame.left + 10, frame.bottom}},
    };
    for (const Exit& exit : exits) {
        SCOPED_TRACE(exit.name);
        glideto(insideof(site));
        EXPECT_TRUE(
            eventually([&] { return box.font(IDC_LINKSITE) == Hyperlink::sharedunderlinefont(); }));
        EXPECT_TRUE(underlined(box.font(IDC_LINKSITE)));
        EXPECT_EQ(box.font(IDC_LINKISSUES), plain);
        EXPECT_TRUE(eventually([&] {
            CURSORINFO cursor = {};
            cursor.cbSize = sizeof cursor;
            GetCursorInfo(&cursor);
            return cursor.hCursor == LoadCursor(nullptr, IDC_HAND);
        }));

        pointerto(exit.where);
        EXPECT_TRUE(eventually([&] { return box.font(IDC_LINKSITE) == plain; }));
    }
    pointeraway();
    EXPECT_TRUE(takerequests().empty()) << "hovering opened a link";
}

// The link objects live as long as the process, so this one test owns the whole visited story:
// nothing else here opens a link.
TEST(AboutBoxLinks, OpenTheirAddressThroughTheShellAndStayPurpleWhenOpenedAgain) {
    pointeraway();
    takerequests();
    {
        AboutBox box;
        ASSERT_NE(box.dialog, nullptr);
        EXPECT_EQ(box.textcolour(IDC_LINKSITE), kblue);
        EXPECT_EQ(box.textcolour(IDC_LINKISSUES), kblue);
        ASSERT_NE(box.description(), nullptr);
        COLORREF description = box.textcolour(box.description());
        EXPECT_NE(description, kblue);
        EXPECT_NE(description, kpurple);

        pointerto(insideof(box.item(IDC_LINKSITE)));
        ASSERT_TRUE(eventually([&] { return box.font(IDC_LINKSITE) != box.font(IDC_LINKISSUES); }));
        leftclick();
        ASSERT_TRUE(eventually([] {
            std::lock_guard<std::mutex> hold(requestlock);
            return !requests.empty();
        }));
        std::vector<ShellRequest> opened = takerequests();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].file, driver::itemtext(box.dialog, IDC_LINKSITE));
        EXPECT_EQ(opened[0].verb, "open");
        EXPECT_EQ(opened[0].mask, 0u);
        EXPECT_EQ(opened[0].owner, nullptr);
        EXPECT_FALSE(opened[0].parameters);
        EXPECT_FALSE(opened[0].directory);
        EXPECT_EQ(opened[0].show, SW_SHOWNORMAL);

        EXPECT_EQ(box.textcolour(IDC_LINKSITE), kpurple);
        EXPECT_EQ(box.textcolour(IDC_LINKISSUES), kblue);
        // Leaving the link repaints it, now in purple.
        pointeraway();
        EXPECT_TRUE(eventually([&] { return purplish(box.ink(IDC_LINKSITE)); }))
            << std::hex << box.ink(IDC_LINKSITE);
        EXPECT_TRUE(blueish(box.ink(IDC_LINKISSUES))) << std::hex << box.ink(IDC_LINKISSUES);
        ASSERT_TRUE(driver::click(box.dialog, IDC_ABOUTOK));
        ASSERT_TRUE(box.closed());
    }
    {
        AboutBox box;
        ASSERT_NE(box.dialog, nullptr);
        EXPECT_EQ(Hyperlink::attachedcount(), 2);
        EXPECT_NE(Hyperlink::sharedunderlinefont(), nullptr);
        EXPECT_EQ(box.textcolour(IDC_LINKSITE), kpurple);
        EXPECT_EQ(box.textcolour(IDC_LINKISSUES), kblue);

        // The space key opens a focused link when it is released; other keys do nothing.
        HWND issues = box.item(IDC_LINKISSUES);
        box.onui([&] { SetFocus(issues); });
        struct Key {
            UINT key;
            size_t opens;
        };
        const Key keys[] = {{'A', 0}, {VK_RETURN, 0}, {VK_SPACE, 1}};
        for (const Key& key : keys) {
            SCOPED_TRACE(key.key);
            PostMessageA(issues, WM_KEYUP, key.key, 0xC0000001);
            box.fence();
            std::vector<ShellRequest> opened = takerequests();
            ASSERT_EQ(opened.size(), key.opens);
            if (key.opens) {
                EXPECT_EQ(opened[0].file, HUSHPAD_ISSUESURL);
            }
        }
        EXPECT_EQ(box.textcolour(IDC_LINKISSUES), kpurple);
        ASSERT_TRUE(driver::click(box.dialog, IDC_ABOUTOK));
        ASSERT_TRUE(box.closed());
    }
}

TEST(AboutBoxLinks, DrawAFocusRectangleAroundAFocusedLinkAndTakeItAwayAfter) {
    pointeraway();
    AboutBox box;
    ASSERT_NE(box.dialog, nullptr);
    HWND site = box.item(IDC_LINKSITE);
    // The top edge of the rectangle, one pixel outside the control, on the dialog.
    auto edge = [&] {
        std::vector<COLORREF> pixels;
        box.onui([&] {
            RECT frame;
            GetWindowRect(site, &frame);
            MapWindowPoints(nullptr, box.dialog, reinterpret_cast<POINT*>(&frame), 2);
            HDC dc = GetDC(box.dialog);
            for (LONG x = frame.left - 1; x <= frame.right; ++x) {
                pixels.push_back(GetPixel(dc, x, frame.top - 1));
            }
            ReleaseDC(box.dialog, dc);
        });
        return pixels;
    };
    std::vector<COLORREF> before = edge();
    box.onui([&] { SetFocus(site); });
    EXPECT_NE(edge(), before);
    box.onui([&] { SetFocus(box.item(IDC_ABOUTOK)); });
    EXPECT_EQ(edge(), before);
}

TEST(AboutBoxClosing, OkEnterAndTheCloseBoxCloseItEscapeDoesNot) {
    pointeraway();
    struct Way {
        const char* name;
        std::function<void(AboutBox&)> act;
        bool closes;
    };
    const Way ways[] = {
        {"Escape", [](AboutBox& box) { driver::key(box.item(IDC_ABOUTOK), VK_ESCAPE); }, false},
        {"OK button", [](AboutBox& box) { driver::click(box.dialog, IDC_ABOUTOK); }, true},
        {"Enter", [](AboutBox& box) { driver::key(box.item(IDC_ABOUTOK), VK_RETURN); }, true},
        {"close box", [](AboutBox& box) { PostMessageA(box.dialog, WM_SYSCOMMAND, SC_CLOSE, 0); },
         true},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        AboutBox box;
        ASSERT_NE(box.dialog, nullptr);
        way.act(box);
        if (way.closes) {
            EXPECT_TRUE(box.closed());
        } else {
            box.fence();
            EXPECT_TRUE(IsWindowVisible(box.dialog));
            EXPECT_FALSE(box.closed(0));
        }
    }
}

// The program's own About command, in the real Hushpad.exe: the box belongs to the main window and
// its links are attached there too, which needs the atom WinMain registers.
using AboutBoxInHushpad = uitest::UiTest;

TEST_F(AboutBoxInHushpad, OpensFromTheHelpMenuOwnedByTheMainWindowWithBothLinks) {
    ASSERT_TRUE(startnew());
    uitest::choose(run.main, IDM_ABOUT);
    HWND dialog = driver::waitdialog(kcaption, run.id());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), run.main);
    ATOM atom = GlobalFindAtomA(klinkproperty);
    ASSERT_NE(atom, 0);
    for (int id : {IDC_LINKSITE, IDC_LINKISSUES}) {
        SCOPED_TRACE(id);
        EXPECT_NE(GetPropA(GetDlgItem(dialog, id), MAKEINTATOM(atom)), nullptr);
    }
    EXPECT_EQ(driver::itemtext(dialog, IDC_LINKSITE), HUSHPAD_SITEURL);
    EXPECT_EQ(driver::itemtext(dialog, IDC_LINKISSUES), HUSHPAD_ISSUESURL);
    ASSERT_TRUE(driver::key(GetDlgItem(dialog, IDC_ABOUTOK), VK_RETURN));
    EXPECT_TRUE(driver::waitgone(dialog));
    driver::close(run.main);
    DWORD code = 0;
    EXPECT_TRUE(run.process.wait(driver::kwait, code));
    EXPECT_EQ(code, 0u);
}

}  // namespace
