// The editor's limit of 4,194,304 positions (a line break one, a surrogate pair two) on every road
// that brings a whole text in: an Import or a dropped file past it is refused with a message and
// the editor left as it was, and a Replace All whose result would pass it says so and changes
// nothing. Wine's control takes any length from a stream-in, where
// Windows' would cut the text and the next save would store it cut.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "../../container/notelimit.h"
#include "../../lifecycle/document.h"
#include "../../ui/resource.h"
#include "driver.h"
#include "uitest.h"

using namespace uitest;

namespace {

const char ktoolong[] = "文字超過 4194304 個字元的上限，未做任何變更。";
const char klinetoolong[] = "文字中有一行超過 131072 個字元，編輯器無法順利顯示，未做任何變更。";
const char kbefore[] = "before";

std::string repeated(const std::string& piece, size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

struct LimitCase {
    const char* name;
    std::string (*bytes)();
    const char* message;
};

const LimitCase limitcases[] = {
    {"OnePositionPastIsRefused", [] { return std::string(notelimit + 1, 'a'); }, ktoolong},
    // Half the limit in characters, but each takes two positions, and one more.
    {"SurrogatePairsCountTwice",
     [] { return "\xEF\xBB\xBF" + repeated(u8"😀", notelimit / 2) + "a"; }, ktoolong},
    // Regression: under Wine a line this long takes seconds to lay out, and one of 4.19 M
    // characters with word wrap on ended the process.
    {"ALineTheEditorCannotLayOut",
     [] { return "short\r\n" + std::string(131073, 'x') + "\r\nshort"; }, klinetoolong},
};

class ImportPastTheLimit : public UiTestWithParam<LimitCase> {};

LRESULT sendto(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wparam, lparam, SMTO_NORMAL, 60000, &result);
    return static_cast<LRESULT>(result);
}

}  // namespace

// Regression: an Import past the limit was taken (and saved) under Wine.
TEST_P(ImportPastTheLimit, IsRefusedWithTheEditorUntouched) {
    const LimitCase& c = GetParam();
    ASSERT_TRUE(opennote(Note{kbefore}, "k"));
    // The title names the carrier a moment after the window shows.
    ASSERT_TRUE(eventually([&] { return title(run.main).find("note.exe") != std::string::npos; }));
    std::string before = title(run.main);
    std::string path = folder + "long.txt";
    ASSERT_TRUE(driver::writefile(path, c.bytes()));
    choose(run.main, IDM_IMPORTTEXT);
    ASSERT_TRUE(answerfiledialog(run.id(), path));
    std::string seen;
    EXPECT_TRUE(expectbox(run.id(), c.message, IDOK, &seen)) << utf8(seen);
    settle(run.main);
    EXPECT_TRUE(kbefore == editortext(run.editor)) << "the text changed";
    EXPECT_EQ(0, sendto(run.editor, EM_GETMODIFY));
    EXPECT_EQ(before, title(run.main));
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportPastTheLimit, testing::ValuesIn(limitcases),
                         [](const testing::TestParamInfo<LimitCase>& info) {
                             return std::string(info.param.name);
                         });

namespace {

void beforenote(Document& document) {
    sealinto(document, kbefore, "drop");
}

// The drop handle of the shell: a DROPFILES header and the path, ended by two zeros.
HDROP makedrop(const std::string& path) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + path.size() + 2);
    auto header = static_cast<DROPFILES*>(GlobalLock(block));
    header->pFiles = sizeof(DROPFILES);
    memcpy(header + 1, path.c_str(), path.size() + 1);
    GlobalUnlock(block);
    return static_cast<HDROP>(block);
}

using DropPastTheLimit = UiTest;

}  // namespace

// Regression: a dropped file past the limit was taken under Wine. In-process, as the drop tests
// are: a drop handle is memory of the process that receives it.
TEST_F(DropPastTheLimit, IsRefusedWithTheEditorUntouched) {
    std::string path = folder + "long.txt";
    ASSERT_TRUE(driver::writefile(path, std::string(notelimit + 1, 'a')));
    LocalWindow window(beforenote);
    ASSERT_TRUE(window.main);
    std::string before = title(window.main);
    SendNotifyMessageA(window.main, WM_DROPFILES, reinterpret_cast<WPARAM>(makedrop(path)), 0);
    std::vector<std::string> boxes = answerboxes(window.main);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(ktoolong, boxes[0]);
    EXPECT_TRUE(kbefore == editortext(window.editor)) << "the text changed";
    EXPECT_EQ(0, SendMessageA(window.editor, EM_GETMODIFY, 0, 0));
    EXPECT_EQ(before, title(window.main));
}

namespace {

using ReplaceAllPastTheLimit = UiTest;

constexpr int kreplacefield = 0x481;
constexpr int kreplaceall = 0x401;

HWND waitreplacedialog(DWORD process) {
    DWORD begin = GetTickCount();
    do {
        HWND dialog = driver::waitdialog(nullptr, process, 200);
        if (dialog && GetDlgItem(dialog, kreplacefield)) return dialog;
    } while (GetTickCount() - begin < driver::kwait);
    return nullptr;
}

}  // namespace

// Regression: a Replace All whose result would pass the limit only beeped.
TEST_F(ReplaceAllPastTheLimit, SaysSoAndChangesNothing) {
    // 16,500 matches, each replaced by 255 characters (the field's most): 4,207,500 positions.
    const std::string text(16500, 'a');
    ASSERT_TRUE(opennote(Note{text}, "k"));
    presskey(run.main, 'H', {VK_CONTROL});
    HWND dialog = waitreplacedialog(run.id());
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(driver::setitemtext(dialog, kfindfield, "a"));
    ASSERT_TRUE(driver::setitemtext(dialog, kreplacefield, std::string(255, 'b')));
    ASSERT_TRUE(driver::click(dialog, kreplaceall));
    std::string seen;
    EXPECT_TRUE(expectbox(run.id(), ktoolong, IDOK, &seen)) << utf8(seen);
    settle(run.main);
    EXPECT_TRUE(text == editortext(run.editor)) << "the text changed";
    EXPECT_EQ(0, sendto(run.editor, EM_GETMODIFY));
}

// Regression: a Replace All could join a line past the one the editor lays out in time (a line of
// 70,000 characters each replaced by two made one of 140,000).
TEST_F(ReplaceAllPastTheLimit, OfTheLineSaysSoAndChangesNothing) {
    const std::string text = "short\r\n" + std::string(70000, 'a') + "\r\nshort";
    ASSERT_TRUE(opennote(Note{text}, "k"));
    presskey(run.main, 'H', {VK_CONTROL});
    HWND dialog = waitreplacedialog(run.id());
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(driver::setitemtext(dialog, kfindfield, "a"));
    ASSERT_TRUE(driver::setitemtext(dialog, kreplacefield, "bb"));
    ASSERT_TRUE(driver::click(dialog, kreplaceall));
    std::string seen;
    EXPECT_TRUE(expectbox(run.id(), klinetoolong, IDOK, &seen)) << utf8(seen);
    settle(run.main);
    EXPECT_TRUE(text == editortext(editorof(run.main))) << "the text changed";
    EXPECT_EQ(0, sendto(editorof(run.main), EM_GETMODIFY));
}
