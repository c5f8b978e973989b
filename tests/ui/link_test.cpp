// Addresses in the note are links: a left click hands the address to the shell, which opens it.
// The window lives in the test process so the test can ask the control where the link is drawn.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include "uitest.h"

using namespace uitest;

TEST(Links, ClickOpensTheAddressWithTheShell)
{
    std::string exe;
    std::string folder = preparefolder("link_click", exe);
    ASSERT_FALSE(folder.empty());
    // The shell runs a program that a file: address names; a second Hushpad's window shows
    // that the click reached the shell.
    std::string url = "file:///" + exe;
    for (char& c : url)
        if (c == '\\')
            c = '/';

    LocalWindow window;
    ASSERT_TRUE(window.main);
    type(window.editor, "see " + url + " now");
    POINTL point{};
    SendMessageA(window.editor, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&point), 10);
    PostMessageA(window.editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x + 1, point.y + 2));
    PostMessageA(window.editor, WM_LBUTTONUP, 0, MAKELPARAM(point.x + 1, point.y + 2));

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
