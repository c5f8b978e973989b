// The tool's Windows touches: C-runtime descriptors in binary mode, the console without echo,
// and the system's own code-page conversion.
#include "system.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstring>

#include "notetext.h"
#include "platform.h"

void preparestreams() {
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
}

int openinput(const std::string& path) {
    return _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int openoutput(const std::string& path) {
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
}

bool closedescriptor(int fd) {
    return _close(fd) == 0;
}

bool regularfile(int fd) {
    struct _stat status;
    return _fstat(fd, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG;
}

bool readall(int fd, Plaintext& out) {
    for (;;) {
        makeroom(out, 65536);
        uint32_t used = out.size();
        int got = _read(fd, out.data() + used, out.capacity() - used > 0x40000000u
                                                    ? 0x40000000u
                                                    : out.capacity() - used);
        if (got < 0) return false;
        if (got == 0) return true;
        // The bytes are already in the block; resize only declares them used.
        out.resize(used + static_cast<uint32_t>(got));
    }
}

bool writeall(int fd, const unsigned char* data, uint32_t n) {
    // A console shows bytes in its own code page; UTF-8 text reaches it intact only as UTF-16.
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode;
    if (n > 0 && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        const char* text = reinterpret_cast<const char*>(data);
        int units = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0);
        if (units <= 0) return false;
        Plaintext wide(static_cast<uint32_t>(units) * 2);
        wide.resize(static_cast<uint32_t>(units) * 2);
        const wchar_t* chars = reinterpret_cast<const wchar_t*>(wide.data());
        MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(n),
                            reinterpret_cast<wchar_t*>(wide.data()), units);
        for (DWORD done = 0; done < static_cast<DWORD>(units);) {
            DWORD written = 0;
            DWORD piece = static_cast<DWORD>(units) - done > 8192 ? 8192 : units - done;
            if (!WriteConsoleW(handle, chars + done, piece, &written, nullptr) || written == 0)
                return false;
            done += written;
        }
        return true;
    }
    while (n > 0) {
        unsigned piece = n > 0x40000000u ? 0x40000000u : n;
        int done = _write(fd, data, piece);
        if (done <= 0) return false;
        data += done;
        n -= static_cast<uint32_t>(done);
    }
    return true;
}

int readbyte(int fd, unsigned char& c) {
    // Text mode would turn CR LF into LF and stop at Ctrl+Z, both of which may be passphrase bytes.
    _setmode(fd, _O_BINARY);
    int got = _read(fd, &c, 1);
    return got < 0 ? -1 : got;
}

namespace {

// The console's input mode to restore if Ctrl+C or a closing console ends the process while
// echo is off; the mode belongs to the console, which outlives this process.
HANDLE quietconsole = INVALID_HANDLE_VALUE;
DWORD savedmode = 0;

BOOL WINAPI restoreconsole(DWORD) {
    if (quietconsole != INVALID_HANDLE_VALUE) SetConsoleMode(quietconsole, savedmode);
    return FALSE;
}

}  // namespace

TerminalRead askterminal(const char* prompt, Plaintext& line) {
    HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode;
    if (in == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &mode)) {
        if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
        return TerminalRead::noterminal;
    }
    HANDLE out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD written;
    if (out != INVALID_HANDLE_VALUE)
        WriteConsoleA(out, prompt, static_cast<DWORD>(std::strlen(prompt)), &written, nullptr);

    savedmode = mode;
    quietconsole = in;
    SetConsoleCtrlHandler(restoreconsole, TRUE);
    bool ok = SetConsoleMode(in, (mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) &
                                     ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;

    // The console hands over UTF-16 whatever its code page; the typed text goes straight into a
    // wiped buffer and ends with the CR LF of Enter.
    Plaintext wide;
    while (ok) {
        makeroom(wide, 512);
        DWORD got = 0;
        DWORD room = (wide.capacity() - wide.size()) / 2;
        if (!ReadConsoleW(in, wide.data() + wide.size(), room, &got, nullptr) || got == 0) {
            ok = false;
            break;
        }
        wide.resize(wide.size() + got * 2);
        const unsigned char* last = wide.data() + wide.size() - 2;
        if (last[0] == '\n' && last[1] == 0) break;
    }

    SetConsoleMode(in, mode);
    quietconsole = INVALID_HANDLE_VALUE;
    SetConsoleCtrlHandler(restoreconsole, FALSE);
    if (out != INVALID_HANDLE_VALUE) {
        WriteConsoleA(out, "\r\n", 2, &written, nullptr);
        CloseHandle(out);
    }
    CloseHandle(in);
    if (!ok) return TerminalRead::failed;

    uint32_t units = wide.size() / 2;
    const wchar_t* chars = reinterpret_cast<const wchar_t*>(wide.data());
    while (units > 0 && (chars[units - 1] == L'\n' || chars[units - 1] == L'\r')) --units;
    if (units == 0) return TerminalRead::ok;
    int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, chars, static_cast<int>(units),
                                nullptr, 0, nullptr, nullptr);
    if (n <= 0) return TerminalRead::failed;
    line.resize(static_cast<uint32_t>(n));
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, chars, static_cast<int>(units),
                        reinterpret_cast<char*>(line.data()), n, nullptr, nullptr);
    return TerminalRead::ok;
}

Conversion tocodepage(const Plaintext& utf8, unsigned codepage, Plaintext& out) {
    const char* text = reinterpret_cast<const char*>(utf8.data());
    int size = static_cast<int>(utf8.size());
    Plaintext& result = out;
    result.clear();
    if (size > 0) {
        int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, size, nullptr, 0);
        if (units <= 0) return Conversion::notutf8;
        Plaintext wide(static_cast<uint32_t>(units) * 2);
        wide.resize(static_cast<uint32_t>(units) * 2);
        wchar_t* chars = reinterpret_cast<wchar_t*>(wide.data());
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, size, chars, units);
        for (int i = 0; i < units; ++i)
            if (chars[i] == 0) return Conversion::unrepresentable;
        if (codepage == CP_UTF8) {
            result.append(utf8.data(), utf8.size());
        } else {
            if (!IsValidCodePage(codepage)) return Conversion::nocodepage;
            BOOL useddefault = FALSE;
            int n = WideCharToMultiByte(codepage, WC_NO_BEST_FIT_CHARS, chars, units, nullptr, 0,
                                        nullptr, &useddefault);
            if (n <= 0)
                return GetLastError() == ERROR_NO_UNICODE_TRANSLATION
                           ? Conversion::unrepresentable
                           : Conversion::nocodepage;
            if (useddefault) return Conversion::unrepresentable;
            result.reserve(static_cast<uint32_t>(n) + 1);
            result.resize(static_cast<uint32_t>(n));
            WideCharToMultiByte(codepage, WC_NO_BEST_FIT_CHARS, chars, units,
                                reinterpret_cast<char*>(result.data()), n, nullptr, &useddefault);
        }
    } else if (codepage != CP_UTF8 && !IsValidCodePage(codepage)) {
        return Conversion::nocodepage;
    }
    const unsigned char zero = 0;
    makeroom(result, 1);
    result.append(&zero, 1);
    return Conversion::ok;
}

bool pathexists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string programfolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return std::string();
    return folderpart(std::string(path, n));
}

std::string folderpart(const std::string& path) {
    std::string::size_type end = 0;
    for (std::string::size_type i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (IsDBCSLeadByte(static_cast<BYTE>(c)) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if (c == '\\' || c == '/' || c == ':') end = i + 1;
    }
    return path.substr(0, end);
}

void copypermissions(const std::string&, const std::string&) {}
