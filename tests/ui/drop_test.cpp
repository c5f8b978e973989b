// Files dropped on the main window: the first one's plain text replaces the note's text, after
// the save question when the note was changed; a file that cannot be opened is passed over in
// silence, one whose reading fails is reported, and a read-only note takes none. The window
// lives in the test process, which hands it a real drop handle as the shell does (a drop handle
// is memory of the process that receives it, so another process cannot make one).
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <vector>

#include "uitest.h"
#include "../../lifecycle/document.h"

using namespace uitest;

namespace {

void originalnote(Document& document) {
    sealinto(document, "original", "drop");
}

// The drop handle of the shell: a DROPFILES header and the paths, each ended by a zero, then
// one more zero. The window frees it with DragFinish.
HDROP makedrop(const std::vector<std::string>& paths) {
    size_t size = sizeof(DROPFILES) + 1;
    for (const std::string& path : paths)
        size += path.size() + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto header = static_cast<DROPFILES*>(GlobalLock(block));
    header->pFiles = sizeof(DROPFILES);
    char* names = reinterpret_cast<char*>(header + 1);
    for (const std::string& path : paths) {
        memcpy(names, path.c_str(), path.size() + 1);
        names += path.size() + 1;
    }
    GlobalUnlock(block);
    return static_cast<HDROP>(block);
}

struct DropCase {
    const char* name;
    bool modified;                   // the note was edited before the drop
    std::vector<const char*> files;  // names in the test folder, or full paths
    int answer;                      // to "是否儲存修改?"; 0: none expected
    const char* error;               // error box expected, or null
    const char* text;                // the editor's text afterwards
};

const DropCase dropcases[] = {
    {"ReplacesTheText", false, {"a.txt"}, 0, nullptr, "第一個檔案\r\nfirst"},
    {"TakesOnlyTheFirstOfSeveral",
     false,
     {"a.txt", "b.txt", "c.txt"},
     0,
     nullptr,
     "第一個檔案\r\nfirst"},
    {"AsksFirstWhenChanged", true, {"a.txt"}, IDNO, nullptr, "第一個檔案\r\nfirst"},
    {"CancelDropsNothing", true, {"a.txt"}, IDCANCEL, nullptr, "original!"},
    {"FileHeldOpenIsPassedOver", false, {"busy.txt"}, 0, nullptr, "original"},
    {"ReadsUtf8", false, {"utf8.txt"}, 0, nullptr, "第一個檔案\r\nfirst"},
    // Regression: a read that failed part-way used to pass as a successful import. The kernel
    // refuses to read address 0 of a process, so this opens and then fails to read.
    {"FailedReadIsReported", false, {"Z:\\proc\\self\\mem"}, 0, "載入檔案錯誤!", "original"},
};

class DroppedFiles : public UiTestWithParam<DropCase> {};

TEST_P(DroppedFiles, ReplaceTheText) {
    const DropCase& c = GetParam();
    ASSERT_TRUE(driver::writefile(folder + "a.txt", "第一個檔案\r\nfirst"));
    ASSERT_TRUE(driver::writefile(folder + "b.txt", "second"));
    ASSERT_TRUE(driver::writefile(folder + "c.txt", "third"));
    ASSERT_TRUE(driver::writefile(folder + "busy.txt", "busy"));
    ASSERT_TRUE(driver::writefile(folder + "utf8.txt", u8"\uFEFF第一個檔案\r\nfirst"));
    HANDLE holder = CreateFileA((folder + "busy.txt").c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);

    LocalWindow window(originalnote);
    ASSERT_TRUE(window.main);
    std::string before = title(window.main);
    if (c.modified) {
        SendMessageA(window.editor, EM_SETSEL, static_cast<WPARAM>(-1), -1);
        type(window.editor, "!");
    }
    std::vector<std::string> paths;
    for (const char* file : c.files)
        paths.push_back(strchr(file, ':') ? file : folder + file);
    SendNotifyMessageA(window.main, WM_DROPFILES, reinterpret_cast<WPARAM>(makedrop(paths)), 0);

    DWORD self = GetCurrentProcessId();
    if (c.answer) {
        ASSERT_TRUE(expectbox(self, "是否儲存修改?", c.answer));
    }
    if (c.error) {
        ASSERT_TRUE(expectbox(self, c.error));
    }
    settle(window.main);
    EXPECT_TRUE(nobox(self));
    EXPECT_EQ(c.text, editortext(window.editor));
    // The name stays; a text taken in, like one typed, is an unsaved change.
    std::string mark = SendMessageA(window.editor, EM_GETMODIFY, 0, 0) ? "*" : "";
    EXPECT_EQ(mark + before, title(window.main));
    CloseHandle(holder);
}

void readonlynote(Document& document) {
    sealinto(document, "original", "drop");
    document.note().setreadonly(true);
}

using DropOnReadOnlyNote = UiTest;

// Regression: a file dropped on a read-only note replaced its text.
TEST_F(DropOnReadOnlyNote, IsRefusedAndLeavesTheText) {
    ASSERT_TRUE(driver::writefile(folder + "a.txt", "dropped"));

    LocalWindow window(readonlynote);
    ASSERT_TRUE(window.main);
    std::string before = title(window.main);
    SendNotifyMessageA(window.main, WM_DROPFILES,
                       reinterpret_cast<WPARAM>(makedrop({folder + "a.txt"})), 0);
    DWORD self = GetCurrentProcessId();
    ASSERT_TRUE(expectbox(self, "檔案是只讀的."));
    settle(window.main);
    EXPECT_TRUE(nobox(self));
    EXPECT_EQ("original", editortext(window.editor));
    EXPECT_EQ(before, title(window.main));
    EXPECT_FALSE(SendMessageA(window.editor, EM_GETMODIFY, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, DroppedFiles, testing::ValuesIn(dropcases),
                         [](const testing::TestParamInfo<DropCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
