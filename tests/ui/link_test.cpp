// Addresses in the note are links: a left click hands the address to the shell, which opens it,
// at once for the web and mail, after a question for anything else. The window lives in the test
// process so the test can ask the control where the link is drawn.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "about.h"
#include "uitest.h"
#include "../common/ansi.h"

using namespace uitest;

namespace {

const std::string question = "要開啟這個連結嗎?\n\n";

// Clicks the link that starts at position at of the editor, as the mouse does.
void clicklink(HWND editor, LPARAM at) {
    POINTL point{};
    SendMessageA(editor, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&point), at);
    PostMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x + 1, point.y + 2));
    PostMessageA(editor, WM_LBUTTONUP, 0, MAKELPARAM(point.x + 1, point.y + 2));
}

// What reached the shell, recorded on the window's thread.
std::mutex recordlock;
std::vector<std::string> opened;

BOOL WINAPI recordshell(SHELLEXECUTEINFOW* request) {
    std::lock_guard<std::mutex> hold(recordlock);
    opened.push_back(request->lpFile ? ansi(request->lpFile) : "");
    return TRUE;
}

std::vector<std::string> recorded() {
    std::lock_guard<std::mutex> hold(recordlock);
    return opened;
}

// Restores the real shell call when a test ends, whatever its outcome.
struct RecordingShell {
    RecordingShell() {
        std::lock_guard<std::mutex> hold(recordlock);
        opened.clear();
        linkshellexecute = recordshell;
    }
    ~RecordingShell() { linkshellexecute = ShellExecuteExW; }
};

}  // namespace

using Links = UiTest;

TEST_F(Links, ClickOpensTheAddressWithTheShell) {
    // The shell runs a program that a file: address names; a second Hushpad's window shows
    // that the click, once the question is answered Yes, reached the real shell.
    std::string url = "file:///" + exe;
    for (char& c : url)
        if (c == '\\') c = '/';

    LocalWindow window;
    ASSERT_TRUE(window.main);
    type(window.editor, "see " + url + " now");
    clicklink(window.editor, 10);
    ASSERT_TRUE(expectbox(GetCurrentProcessId(), question + url, IDYES));

    driver::WindowQuery query;
    query.classname = kmainclass;
    query.except = window.main;
    HWND opened = driver::waitwindow(query);
    ASSERT_TRUE(opened) << "nothing opened " << url;
    driver::Process second;
    ASSERT_TRUE(second.attach(driver::windowprocess(opened)));
    driver::close(opened);
    DWORD code = 1;
    EXPECT_TRUE(second.wait(driver::kwait, code));
    // On Windows the handled click also leaves the caret where it was; Wine's control moves
    // the caret before it reports the link, so that is not checked here.
}

// A file: link in a pasted or imported text used to start the program it names at one click.
// (Wine's control detects only lower-case schemes, so "HTTP:" cannot be clicked here.)
TEST_F(Links, OnlyWebAndMailOpenWithoutAQuestion) {
    static const struct {
        const char* name;
        const char* url;
        int answer;  // 0: no question may come; IDYES or IDNO: the answer to it
        bool opens;
    } cases[] = {
        {"https", "https://hushpad.example/a?b=c", 0, true},
        {"mailto", "mailto:someone@hushpad.example", 0, true},
        {"file answered No", "file:///C:/windows/system32/notepad.exe", IDNO, false},
        {"file answered Yes", "file:///C:/windows/system32/notepad.exe", IDYES, true},
        {"ftp answered No", "ftp://hushpad.example/x", IDNO, false},
        {"no scheme answered No", "www.hushpad.example", IDNO, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingShell shell;
        LocalWindow window;
        ASSERT_TRUE(window.main);
        type(window.editor, std::string("see ") + c.url + " now");
        clicklink(window.editor, 6);
        if (c.answer) {
            std::string seen;
            EXPECT_TRUE(expectbox(GetCurrentProcessId(), question + c.url, c.answer, &seen))
                << seen;
        }
        std::vector<std::string> expected;
        if (c.opens) expected.push_back(c.url);
        // The click is posted, and a message sent to the window overtakes it: wait for what it
        // opens rather than for the window to be idle.
        for (DWORD begin = GetTickCount();
             recorded().size() < expected.size() && GetTickCount() - begin < driver::kwait;)
            Sleep(20);
        settle(window.main);
        EXPECT_TRUE(nobox(GetCurrentProcessId()));
        EXPECT_EQ(recorded(), expected);
    }
}
