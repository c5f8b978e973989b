// Running out of memory in the Save command of a real main window: this program replaces the
// global operator new with one that fails at its n-th call on the window's thread, and walks
// n = 1, 2, ... through one Save until it completes without reaching the failure.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "../common/failingnew.h"
#include "uitest.h"
#include "../../lifecycle/document.h"
#include "../../lifecycle/startup.h"
#include "../../ui/resource.h"

using namespace uitest;

namespace {

const char oldtext[] = "the note as it was saved";
const char newtext[] = "the note as the user typed it since, a little longer";

std::string loading;  // the carrier loadcarrier opens

void loadcarrier(Document& document) {
    document.load(loading);
    Plaintext key;
    key.append("old", 4);
    document.note().setkey(key);
}

// An exception from the Save command unwound through the window procedure into the system's
// code (ending the program) and left the temporary copy beside the carrier.
using LowMemorySave = UiTest;

TEST_F(LowMemorySave, AnyFailingAllocationIsReportedAndTheWindowGoesOn) {
    startupstate.selfpath = exe;
    carrier = folder + "note.exe";
    loading = carrier;
    Note old;
    old.text = oldtext;
    int failures = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        ASSERT_TRUE(makecarrier(exe, carrier, "old", old));
        std::string before;
        ASSERT_TRUE(driver::readfile(carrier, before));
        LocalWindow window(loadcarrier);
        ASSERT_TRUE(window.main);
        ASSERT_EQ(editortext(window.editor), oldtext);
        SendMessageA(window.editor, EM_SETSEL, 0, -1);
        type(window.editor, newtext);

        failingnew::arm(n, GetWindowThreadProcessId(window.main, nullptr));
        choose(window.main, IDM_SAVE);
        std::vector<std::string> boxes = answerboxes(window.main);
        bool reached = failingnew::disarm();

        ASSERT_TRUE(IsWindow(window.main)) << "the window did not go on";
        EXPECT_EQ(editortext(window.editor), newtext) << "the user's text changed";
        EXPECT_EQ(driver::countfiles(folder, "Hushpad-*.tmp"), 0) << "a temporary file was left";
        bool modified = SendMessageA(window.editor, EM_GETMODIFY, 0, 0) != 0;
        Note now;
        ASSERT_TRUE(readnote(carrier, "old", now)) << "the carrier no longer opens";
        if (!reached) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(now.text, newtext);
            EXPECT_FALSE(modified);
            break;
        }
        ++failures;
        if (modified) {
            std::string after;
            driver::readfile(carrier, after);
            EXPECT_TRUE(after == before) << "a failed save touched the carrier";
            ASSERT_FALSE(boxes.empty()) << "a failed save must say so";
            for (const std::string& box : boxes)
                EXPECT_EQ(box, "儲存檔案錯誤!");
        } else {
            EXPECT_EQ(now.text, newtext);
        }
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(failures, 5) << "the walk must reach into the save";
}

// An exception from a paste unwound through the rich-edit control's own code, which ends the
// program: the paste's text is copied off the clipboard into the heap before anything changes.
TEST_F(LowMemorySave, AFailingPasteLeavesTheTextAndTheWindowGoesOn) {
    const wchar_t pasted[] = L"pasted ";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof pasted);
    std::memcpy(GlobalLock(block), pasted, sizeof pasted);
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();

    int failures = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        LocalWindow window;
        ASSERT_TRUE(window.main);
        type(window.editor, "kept");
        SendMessageA(window.editor, EM_SETSEL, 0, 0);

        failingnew::arm(n, GetWindowThreadProcessId(window.main, nullptr));
        // Sent, so the paste has run when this returns, unless a box holds it: then the boxes
        // are answered below.
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(window.editor, WM_PASTE, 0, 0, SMTO_NORMAL, 500, &ignored);
        std::vector<std::string> boxes = answerboxes(window.main);
        bool reached = failingnew::disarm();

        ASSERT_TRUE(IsWindow(window.main)) << "the window did not go on";
        if (!reached) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(editortext(window.editor), "pasted kept");
            break;
        }
        ++failures;
        EXPECT_EQ(editortext(window.editor), "kept") << "a failed paste changed the text";
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "記憶體不足!");
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(failures, 0) << "the walk must reach into the paste";
}

}  // namespace
