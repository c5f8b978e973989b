// The Windows tool on a console: a passphrase typed there arrives as the characters typed, and
// the note and the messages show as their characters, whatever the console's code page. Typed
// through the console's own input queue (WriteConsoleInputW, as a keyboard's characters arrive)
// and read back from its screen.
#include <windows.h>

#include <string>

#include "cliharness.h"

namespace {

std::wstring wide(const std::string& utf8) {
    std::wstring out(utf8.size() + 1, L'\0');
    int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], static_cast<int>(out.size()));
    out.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return out;
}

// The console's whole screen as text.
std::wstring screen(HANDLE output) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(output, &info)) return std::wstring();
    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    std::wstring text(cells, L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(output, &text[0], cells, COORD{0, 0}, &read);
    text.resize(read);
    return text;
}

void type(HANDLE input, const std::wstring& text) {
    for (wchar_t c : text) {
        INPUT_RECORD keys[2] = {};
        for (int i = 0; i < 2; ++i) {
            keys[i].EventType = KEY_EVENT;
            keys[i].Event.KeyEvent.bKeyDown = i == 0;
            keys[i].Event.KeyEvent.wRepeatCount = 1;
            keys[i].Event.KeyEvent.uChar.UnicodeChar = c;
            if (c == L'\r') keys[i].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
        }
        DWORD written;
        WriteConsoleInputW(input, keys, 2, &written);
    }
}

// The tool run on a console of its own, which this process attaches to: Wine 8 gives a process
// started with CREATE_NEW_CONSOLE one, which another process may attach to and type into.
class ConsoleRun {
public:
    explicit ConsoleRun(const std::wstring& arguments) {
        std::wstring command = L"\"" + wide(toolpath()) + L"\" " + arguments;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                            nullptr, nullptr, &startup, &process))
            return;
        FreeConsole();
        for (int tries = 0; tries < 100 && !attached; ++tries) {
            attached = AttachConsole(process.dwProcessId) != 0;
            if (!attached) Sleep(20);
        }
        if (!attached) return;
        input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        output =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    ~ConsoleRun() {
        if (process.hProcess) {
            if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0)
                TerminateProcess(process.hProcess, 99);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
        if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
        if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
        if (attached) FreeConsole();
    }
    // Waits up to five seconds for text on the screen.
    bool shows(const std::wstring& text) {
        for (int tries = 0; tries < 250; ++tries) {
            if (screen(output).find(text) != std::wstring::npos) return true;
            Sleep(20);
        }
        return false;
    }
    // The exit code once the tool ends (99 when it does not within 20 s), and the screen then.
    DWORD finish(std::wstring& shown) {
        DWORD code = 99;
        if (WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0)
            GetExitCodeProcess(process.hProcess, &code);
        shown = screen(output);
        return code;
    }

    bool attached = false;
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;
    PROCESS_INFORMATION process = {};
};

}  // namespace

using OnTheConsole = CliTest;

// Regression: the prompt and the messages went to the console as UTF-8 bytes, shown garbled in
// its code page. Where Wine gives no console to attach to, the test says so and skips.
TEST_F(OnTheConsole, ATypedPassphraseAndTheNoteKeepEveryCharacter) {
    const std::string typed = u8"密碼é한😀";
    const std::string text = u8"第一行 café\r\n한국어 简体";
    const std::string carrier = path(u8"資料é.exe");
    // --codepage 65001: the key is the UTF-8 of what arrived, so every character must be intact.
    sealcarrier(carrier, programbytes, text, typed + std::string(1, '\0'));
    ConsoleRun run(L"read \"" + wide(carrier) + L"\" --codepage 65001");
    if (!run.attached) GTEST_SKIP() << "no console to attach to under this Wine";
    // The prompt names the carrier: once it shows, the tool waits for the answer.
    EXPECT_TRUE(run.shows(L"Passphrase for " + wide(carrier) + L": ")) << "no prompt";
    type(run.input, wide(typed) + L"\r");
    std::wstring shown;
    EXPECT_EQ(run.finish(shown), 0u);
    // Nothing of the passphrase is echoed.
    EXPECT_EQ(shown.find(wide(typed)), std::wstring::npos);
    // Outside the macros, which would quote them in code page 950.
    const std::wstring first = wide(u8"第一行 café"), second = wide(u8"한국어 简体");
    EXPECT_NE(shown.find(first), std::wstring::npos);
    EXPECT_NE(shown.find(second), std::wstring::npos);
}

TEST_F(OnTheConsole, AMessageNamesThePathAsGiven) {
    const std::string missing = path(u8"한국어😀.exe");
    ConsoleRun run(L"info \"" + wide(missing) + L"\"");
    if (!run.attached) GTEST_SKIP() << "no console to attach to under this Wine";
    std::wstring shown;
    EXPECT_EQ(run.finish(shown), 1u);
    const std::wstring message = wide("hushpad-cli: " + missing + ": no such file");
    EXPECT_NE(shown.find(message), std::wstring::npos);
}
