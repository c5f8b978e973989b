// The program finds its own file wherever it lies: in a folder whose name the ANSI code page
// (950) cannot spell, a carrier still asks for its passphrase and shows its note, and a bare
// program still opens a new document. The folders and the start go through the wide API, as
// Explorer starts a program. Wine gives every such name a short (8.3) form that the code page
// can spell, so the message for a path with no usable form at all is not reached here.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "carriers.h"
#include "driver.h"
#include "programs.h"

namespace {

std::wstring wide(const std::string& ansi) {
    std::wstring out(ansi.size() + 1, L'\0');
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, &out[0], static_cast<int>(out.size()));
    out.resize(n > 0 ? n - 1 : 0);
    return out;
}

bool writewide(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

// Starts path as Explorer does, by its full wide name, and attaches process to it.
bool startwide(driver::Process& process, const std::wstring& path) {
    std::wstring commandline = L"\"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(path.c_str(), &commandline[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return false;
    CloseHandle(info.hThread);
    bool attached = process.attach(info.dwProcessId);
    CloseHandle(info.hProcess);
    return attached;
}

std::string editortext(HWND main) {
    HWND editor = FindWindowExA(main, nullptr, "RichEdit20W", nullptr);
    return editor ? driver::text(editor) : "<no editor>";
}

struct FolderCase {
    const char* name;
    const wchar_t* folder;
};

// 资料 is simplified Chinese, outside code page 950; 資料 is its traditional form, inside it.
const FolderCase foldercases[] = {
    {"OutsideTheCodePage", L"\u8d44\u6599"},
    {"InsideTheCodePage", L"\u8cc7\u6599"},
    {"MixedWithBlanks", L"my \u8d44\u6599 notes"},
};

class OwnPath : public ::testing::TestWithParam<FolderCase> {
protected:
    void SetUp() override {
        std::string program;
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::string base = programs::folderwithprogram(
            "selfpath-" + test.substr(0, test.find('/')) + "-" + GetParam().name, program);
        ASSERT_FALSE(base.empty());
        folder = wide(base) + GetParam().folder + L"\\";
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    }
    // The driver's clean-up speaks ANSI and could not name what is in here, and the next run
    // must find the folder free.
    void TearDown() override {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = folder + found.cFileName;
                SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(name.c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(folder.c_str());
    }
    std::wstring folder;
};

// Regression: a carrier in such a folder opened as an empty new note without asking for the
// passphrase, because the ANSI form of its own path named no file.
TEST_P(OwnPath, CarrierAsksForItsPassphraseAndShowsItsNote) {
    std::wstring carrier = folder + L"note.exe";
    ASSERT_TRUE(writewide(carrier, carriers::carrierbytes(programs::programbytes(),
                                                          carriers::sealed("pw", "the note"))));
    std::set<std::string> before = programs::copiesin(programs::tempdir());
    driver::Process handover;
    ASSERT_TRUE(startwide(handover, carrier));
    DWORD copyprocess = 0;
    ASSERT_TRUE(programs::answerprompt(0, "pw", &copyprocess)) << "no passphrase prompt";
    HWND main = programs::waitmain(copyprocess);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(editortext(main), "the note");
    DWORD code = 1;
    EXPECT_TRUE(handover.wait(driver::kwait, code));
    EXPECT_EQ(code, 0u);

    // Closing hands back to the carrier, which must find the copy by the path it was given.
    driver::Process copy;
    ASSERT_TRUE(copy.attach(copyprocess));
    driver::close(main);
    ASSERT_TRUE(copy.wait(driver::kwait, code));
    EXPECT_EQ(code, 0u);
    for (int i = 0; i < 100 && programs::copiesin(programs::tempdir()) != before; ++i)
        Sleep(50);
    EXPECT_EQ(programs::copiesin(programs::tempdir()), before) << "the copy is erased";
    EXPECT_EQ(GetFileAttributesW(carrier.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u)
        << "the carrier is still there";
}

TEST_P(OwnPath, BareProgramOpensANewDocument) {
    std::wstring program = folder + L"Hushpad.exe";
    ASSERT_TRUE(writewide(program, programs::programbytes()));
    driver::Process process;
    ASSERT_TRUE(startwide(process, program));
    HWND main = programs::waitmain(process.id());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(editortext(main), "");
    driver::close(main);
    DWORD code = 1;
    ASSERT_TRUE(process.wait(driver::kwait, code));
    EXPECT_EQ(code, 0u);
}

INSTANTIATE_TEST_SUITE_P(Folders, OwnPath, ::testing::ValuesIn(foldercases),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
