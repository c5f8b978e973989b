// Carriers in folders whose names code page 950 cannot spell, on the real Hushpad.exe: the
// carrier opens, the title names it by its own long path (never a short 8.3 spelling), a save
// lands in it, and at the end the temporary copy is handed back and erased, beside the carrier
// in portable mode as well as in the temporary folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "uitest.h"
#include "../../lifecycle/messages.h"
#include "../common/utf16.h"

using namespace uitest;

namespace {

struct FolderCase {
    const char* name;
    const wchar_t* folder;
    const wchar_t* carrier;
    bool portable;  // the marker beside the carrier puts the temporary copy there too
};

const FolderCase foldercases[] = {
    {"Simplified", L"资料", L"简记.exe", false},
    {"HangulPortable", L"한국어", L"메모.exe", true},
    {"EmojiPortable", L"notes 😀", L"note.exe", true},
};

bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring imagepath(DWORD process) {
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (!handle) return L"";
    wchar_t path[MAX_PATH * 2] = {};
    DWORD size = MAX_PATH * 2;
    bool ok = QueryFullProcessImageNameW(handle, 0, path, &size) != 0;
    CloseHandle(handle);
    return ok ? std::wstring(path, size) : L"";
}

int countfiles(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    do {
        if (std::wstring(data.cFileName) != L"." && std::wstring(data.cFileName) != L"..") ++count;
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return count;
}

class CarrierFolder : public UiTestWithParam<FolderCase> {};

// Regression: outside code page 950 the program named itself by the short (8.3) path.
TEST_P(CarrierFolder, OpensSavesAndIsHandedBackByItsLongPath) {
    const FolderCase& c = GetParam();
    const std::wstring where = towide(folder) + c.folder;
    ASSERT_TRUE(CreateDirectoryW(where.c_str(), nullptr));
    const std::wstring carrierpath = where + L"\\" + c.carrier;
    Note note;
    const std::wstring written = L"在 " + std::wstring(c.folder);
    note.text = toutf8(written);
    ASSERT_TRUE(makecarrier(towide(exe), carrierpath, "pw", note));
    if (c.portable) {
        HANDLE marker = CreateFileW((where + L"\\Hushpad.portable").c_str(), GENERIC_WRITE, 0,
                                    nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, marker);
        CloseHandle(marker);
    }

    driver::Process handover;
    ASSERT_TRUE(handover.start(L"\"" + carrierpath + L"\""));
    DWORD copy = 0;
    ASSERT_TRUE(answerpassphrase(0, "pw", &copy));
    ASSERT_TRUE(run.process.attach(copy));
    run.main = waitmain(copy);
    ASSERT_TRUE(run.main);
    run.editor = editorof(run.main);
    std::wstring seen;
    EXPECT_TRUE(waitwidetext(run.editor, written, &seen)) << toutf8(seen);
    EXPECT_TRUE(waitwidetitle(run.main, text::titleprefix + carrierpath))
        << toutf8(widetitle(run.main));
    const std::wstring copypath = imagepath(copy);
    ASSERT_FALSE(copypath.empty());
    if (c.portable)
        EXPECT_EQ(toutf8(where + L"\\"), toutf8(copypath.substr(0, where.size() + 1)))
            << "the copy runs from " << toutf8(copypath);

    SendMessageW(run.editor, EM_SETSEL, -1, -1);
    const std::wstring typed = L" 简 한 😀";
    typetext(run.main, typed);
    EXPECT_TRUE(waitwidetext(run.editor, written + typed, &seen)) << toutf8(seen);
    presskey(run.main, 'S', {VK_CONTROL});
    Note saved;
    DWORD begin = GetTickCount();
    while ((!readnote(carrierpath, "pw", saved) || saved.text == note.text) &&
           GetTickCount() - begin < driver::kwait)
        Sleep(50);
    EXPECT_EQ(toutf8(written + typed), saved.text);

    driver::close(run.main);
    DWORD code = 1;
    EXPECT_TRUE(run.process.wait(driver::kwait, code));
    begin = GetTickCount();
    while (exists(copypath) && GetTickCount() - begin < driver::kwait)
        Sleep(50);
    EXPECT_FALSE(exists(copypath)) << "the copy was not handed back: " << toutf8(copypath);
    EXPECT_EQ(c.portable ? 2 : 1, countfiles(where)) << "only the carrier (and the marker) stay";
}

INSTANTIATE_TEST_SUITE_P(Cases, CarrierFolder, testing::ValuesIn(foldercases),
                         [](const testing::TestParamInfo<FolderCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
