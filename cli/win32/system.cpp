// The tool's Windows touches: C-runtime descriptors in binary mode and the console without echo.
#include "system.h"

#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "notetext.h"
#include "os.h"
#include "win32/handleowner.h"
#include "win32/widen.h"

void preparestreams() {
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
}

FileOpen openregular(const std::string& path, int& fd, std::string& kind) {
    fd = -1;
    WidePath wide(path.c_str());
    DWORD attributes = GetFileAttributesW(wide.get());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileOpen::missing
                                                                              : FileOpen::failed;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        kind = "a directory";
        return FileOpen::notregular;
    }
    // A named pipe or a device does not make the open wait; only its type tells it from a file.
    UniqueFile handle(CreateFileW(wide.get(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return FileOpen::failed;
    DWORD type = GetFileType(handle.get());
    if (type != FILE_TYPE_DISK) {
        kind = type == FILE_TYPE_PIPE ? "a pipe" : "a device";
        return FileOpen::notregular;
    }
    fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), _O_RDONLY | _O_BINARY);
    if (fd < 0) return FileOpen::failed;
    // The descriptor owns the handle now.
    handle.release();
    return FileOpen::ok;
}

FileOpen checkregular(const std::string& path, std::string& kind) {
    int fd;
    FileOpen result = openregular(path, fd, kind);
    if (fd >= 0) _close(fd);
    return result;
}

int openstream(const std::string& path) {
    return _wopen(WidePath(path.c_str()).get(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

bool closedescriptor(int fd) {
    return _close(fd) == 0;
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

int readsome(int fd, unsigned char* buffer, uint32_t n) {
    // Text mode would turn CR LF into LF and stop at Ctrl+Z, both of which may be passphrase bytes.
    _setmode(fd, _O_BINARY);
    int got = _read(fd, buffer, n);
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
    UniqueFile input(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
    HANDLE in = input.get();
    DWORD mode;
    if (!input || !GetConsoleMode(in, &mode)) return TerminalRead::noterminal;
    UniqueFile output(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
    DWORD written;
    // The prompt names a path, which may hold any character: as UTF-16, whatever the console's
    // code page.
    std::wstring shown = widen(prompt);
    if (output)
        WriteConsoleW(output.get(), shown.c_str(), static_cast<DWORD>(shown.size()), &written,
                      nullptr);

    savedmode = mode;
    quietconsole = in;
    SetConsoleCtrlHandler(restoreconsole, TRUE);
    bool ok = SetConsoleMode(in, (mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) &
                                     ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;

    // The console hands over UTF-16 whatever its code page; the typed text goes straight into a
    // wiped buffer and ends with the CR LF of Enter. Reading stops past the longest passphrase
    // taken, so a paste without end cannot take all memory.
    Plaintext wide;
    bool toolong = false;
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
        if (wide.size() / 2 > passphraselimit + 2) {
            toolong = true;
            break;
        }
    }

    // What was typed past the limit stays behind in the console's line; it is not wanted there.
    if (toolong) FlushConsoleInputBuffer(in);
    SetConsoleMode(in, mode);
    quietconsole = INVALID_HANDLE_VALUE;
    SetConsoleCtrlHandler(restoreconsole, FALSE);
    if (output) WriteConsoleW(output.get(), L"\r\n", 2, &written, nullptr);
    if (toolong) return TerminalRead::toolong;
    if (!ok) return TerminalRead::failed;

    uint32_t units = wide.size() / 2;
    const wchar_t* chars = reinterpret_cast<const wchar_t*>(wide.data());
    while (units > 0 && (chars[units - 1] == L'\n' || chars[units - 1] == L'\r'))
        --units;
    if (units == 0) return TerminalRead::ok;
    int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, chars, static_cast<int>(units),
                                nullptr, 0, nullptr, nullptr);
    if (n <= 0) return TerminalRead::failed;
    if (static_cast<uint32_t>(n) > passphraselimit) return TerminalRead::toolong;
    line.resize(static_cast<uint32_t>(n));
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, chars, static_cast<int>(units),
                        reinterpret_cast<char*>(line.data()), n, nullptr, nullptr);
    return TerminalRead::ok;
}

bool commandarguments(int, char**, std::vector<std::string>& arguments) {
    // The C runtime's argv is in the ANSI code page, which loses every character it lacks; the
    // UTF-16 command line holds them all.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return false;
    bool ok = true;
    arguments.clear();
    for (int i = 0; i < count && ok; ++i) {
        std::string argument = narrow(wide[i]);
        // A lone surrogate has no UTF-8 spelling, so such a name cannot be passed on.
        ok = !argument.empty() || wide[i][0] == L'\0';
        arguments.push_back(argument);
    }
    LocalFree(wide);
    return ok;
}

bool pathtoolong(const std::string& path) {
    return pathunits(path) >= pathlimit;
}

namespace {

void printto(FILE* stream, const char* format, va_list arguments) {
    va_list again;
    va_copy(again, arguments);
    int n = std::vsnprintf(nullptr, 0, format, arguments);
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode;
    if (n > 0 && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        std::string text(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(&text[0], text.size(), format, again);
        text.pop_back();
        std::fflush(stream);
        writeall(_fileno(stream), reinterpret_cast<const unsigned char*>(text.data()),
                 static_cast<uint32_t>(text.size()));
    } else {
        std::vfprintf(stream, format, again);
    }
    va_end(again);
}

}  // namespace

void printstdout(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    printto(stdout, format, arguments);
    va_end(arguments);
}

void printstderr(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    printto(stderr, format, arguments);
    va_end(arguments);
}

std::string programfolder() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return std::string();
    std::string self = narrow(path, static_cast<int>(n));
    return self.substr(0, dirpartsize(self));
}

bool filestatus(const std::string& path, bool& exists, uint64_t& size, uint64_t& written) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    exists = GetFileAttributesExW(WidePath(path.c_str()).get(), GetFileExInfoStandard, &data) != 0;
    if (!exists) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    size = static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    written = static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 |
              data.ftLastWriteTime.dwLowDateTime;
    return true;
}

unsigned carriermode(const std::string&) {
    return 0;
}

unsigned outputmode(const std::string&) {
    return 0;
}

namespace {

bool fileid(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    // No access asked for and every sharing allowed: a file in use by anyone is still named.
    UniqueFile handle(CreateFileW(WidePath(path.c_str()).get(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return handle && GetFileInformationByHandle(handle.get(), &info) != 0;
}

// The name of the mutex that marks the temporary file named name (its folder aside) in use. The
// random digits make it unique enough across folders; a clash only delays a removal.
std::string markname(const std::string& name) {
    std::string file = name.substr(dirpartsize(name));
    return "Local\\hushpad-cli-" + file.substr(13, 8);
}

}  // namespace

bool samefile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first, second;
    return fileid(a, first) && fileid(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

bool resolvelinks(const std::string& path, std::string& resolved) {
    resolved = path;
    return true;
}

// Windows has no file without a name, and the container opens the file by name without sharing,
// so the temporary is named from the start and is not held open between the steps: a handle
// that could be seen by another process would also refuse the container's opens. The mark is
// made before the file, so that the file is never without one while its save runs.
bool TemporaryFile::create(const std::string& destination) {
    discard();
    std::string folder = destination.substr(0, dirpartsize(destination));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = tooltempname(folder);
        UniqueHandle marked(CreateMutexW(nullptr, FALSE, widen(markname(candidate)).c_str()));
        if (!marked) return false;
        // Another process's file of those digits, in some folder.
        if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
        UniqueFile made(CreateFileW(WidePath(candidate.c_str()).get(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (made) {
            name = linked = candidate;
            mark = marked.release();
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

void TemporaryFile::unmark() {
    if (mark) CloseHandle(static_cast<HANDLE>(mark));
    mark = nullptr;
}

bool TemporaryFile::write(const unsigned char* data, uint32_t n) {
    if (linked.empty()) return false;
    int out =
        _wopen(WidePath(linked.c_str()).get(), _O_WRONLY | _O_APPEND | _O_BINARY | _O_NOINHERIT);
    if (out < 0) return false;
    bool ok = writeall(out, data, n) && _commit(out) == 0;
    return _close(out) == 0 && ok;
}

bool TemporaryFile::commit(const std::string& destination) {
    return moveonto(destination);
}

void removestale(const std::string& destination) {
    std::string folder = destination.substr(0, dirpartsize(destination));
    WIN32_FIND_DATAW found;
    UniqueFind search(FindFirstFileW(WidePath(tooltempglob(folder).c_str()).get(), &found));
    if (!search) return;
    do {
        // The tool's own names are ASCII, so any other name is not one of them.
        std::string name = narrow(found.cFileName);
        if (!istooltempname(name.c_str()) ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            continue;
        // The mutex lives as long as a process holds it; any answer but "no such mutex" (one of
        // another user's, say) leaves the file alone.
        UniqueHandle inuse(OpenMutexW(SYNCHRONIZE, FALSE, widen(markname(name)).c_str()));
        if (inuse || GetLastError() != ERROR_FILE_NOT_FOUND) continue;
        DeleteFileW(WidePath((folder + name).c_str()).get());
    } while (FindNextFileW(search.get(), &found));
}
