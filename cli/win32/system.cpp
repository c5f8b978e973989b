// The tool's Windows touches: C-runtime descriptors in binary mode and the console without echo.
#include "system.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstring>

#include "notetext.h"
#include "os.h"
#include "win32/handleowner.h"

void preparestreams() {
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
}

FileOpen openregular(const std::string& path, int& fd, std::string& kind) {
    fd = -1;
    // Asked before the open because CreateFileA, without FILE_FLAG_BACKUP_SEMANTICS, refuses a
    // directory with a plain error that would not tell what the path is.
    DWORD attributes = GetFileAttributesA(path.c_str());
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
    UniqueFile handle(CreateFileA(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return FileOpen::failed;
    DWORD type = GetFileType(handle.get());
    if (type != FILE_TYPE_DISK) {
        kind = type == FILE_TYPE_PIPE ? "a pipe" : "a device";
        return FileOpen::notregular;
    }
    // If this fails, fd is -1 and handle still closes the file on return. Only after it succeeds
    // may the handle be released; otherwise both _close and the destructor would close it.
    fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), _O_RDONLY | _O_BINARY);
    if (fd < 0) return FileOpen::failed;
    // The descriptor owns the handle now.
    handle.release();
    return FileOpen::ok;
}

FileOpen checkregular(const std::string& path, std::string& kind) {
    int fd;
    FileOpen result = openregular(path, fd, kind);
    // openregular sets fd to -1 before anything else, so fd is defined on every way out and is
    // closed only when the check succeeded.
    if (fd >= 0) _close(fd);
    return result;
}

int openstream(const std::string& path) {
    // Without _O_CREAT a missing path gives -1 instead of a new file, and _O_NOINHERIT keeps child
    // processes from holding the descriptor.
    return _open(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

bool closedescriptor(int fd) {
    return _close(fd) == 0;
}

bool writeall(int fd, const unsigned char* data, uint32_t n) {
    // A console shows bytes in its own code page; UTF-8 text reaches it intact only as UTF-16.
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode;
    // GetConsoleMode succeeds only on a console handle, which makes it the test for one. Files and
    // pipes fail it and get their bytes unchanged from the loop at the end.
    if (n > 0 && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        const char* text = reinterpret_cast<const char*>(data);
        // This call only counts the UTF-16 units; the second one converts. Plaintext is sized in
        // bytes, hence the factor 2: the two UTF-8 bytes C3 A9 are one unit and need two bytes.
        int units = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0);
        if (units <= 0) return false;
        Plaintext wide(static_cast<uint32_t>(units) * 2);
        wide.resize(static_cast<uint32_t>(units) * 2);
        const wchar_t* chars = reinterpret_cast<const wchar_t*>(wide.data());
        MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(n),
                            reinterpret_cast<wchar_t*>(wide.data()), units);
        for (DWORD done = 0; done < static_cast<DWORD>(units);) {
            DWORD written = 0;
            // One call takes at most 8192 units, so 20000 go out as 8192, 8192 and 3616 if each
            // piece is accepted whole. A shorter write just moves done less far, and a write of
            // nothing fails, as the loop would otherwise not end.
            DWORD piece = static_cast<DWORD>(units) - done > 8192 ? 8192 : units - done;
            if (!WriteConsoleW(handle, chars + done, piece, &written, nullptr) || written == 0)
                return false;
            done += written;
        }
        return true;
    }
    while (n > 0) {
        // _write returns an int, so a piece is capped at 0x40000000 bytes to keep its result
        // positive. A short write advances data and shrinks n by what was taken.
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

// Windows runs this on a thread of its own, while askterminal may still be waiting in its read.
// FALSE passes the event on to the next handler, so that Ctrl+C still ends the process by default.
BOOL WINAPI restoreconsole(DWORD) {
    if (quietconsole != INVALID_HANDLE_VALUE) SetConsoleMode(quietconsole, savedmode);
    return FALSE;
}

}  // namespace

TerminalRead askterminal(const char* prompt, Plaintext& line) {
    // CONIN$ is the console itself, whatever descriptor 0 is redirected to, so a passphrase can be
    // asked for while data arrives on standard input.
    UniqueFile input(CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
    HANDLE in = input.get();
    DWORD mode;
    if (!input || !GetConsoleMode(in, &mode)) return TerminalRead::noterminal;
    UniqueFile output(CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
    DWORD written;
    // A console that cannot be opened for output is no error: the line is then read without a
    // prompt.
    if (output)
        WriteConsoleA(output.get(), prompt, static_cast<DWORD>(std::strlen(prompt)), &written,
                      nullptr);

    // The order matters: savedmode is filled before quietconsole makes it valid for the handler,
    // and the handler is in place before echo goes off. An interrupt in between therefore finds
    // either nothing to restore or the right mode.
    savedmode = mode;
    quietconsole = in;
    SetConsoleCtrlHandler(restoreconsole, TRUE);
    // Line input makes the read wait for Enter, and processed input turns Ctrl+C into a control
    // event instead of a typed character. The other bits of the mode stay as they were.
    bool ok = SetConsoleMode(in, (mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) &
                                     ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;

    // The console hands over UTF-16 whatever its code page; the typed text goes straight into a
    // wiped buffer and ends with the CR LF of Enter.
    Plaintext wide;
    while (ok) {
        makeroom(wide, 512);
        DWORD got = 0;
        // ReadConsoleW counts UTF-16 units, not bytes: 512 free bytes are room for 256 units. A
        // longer line is collected over several passes.
        DWORD room = (wide.capacity() - wide.size()) / 2;
        // A successful read of nothing also counts as failure; going on would leave last pointing
        // at older data, or before the buffer when it is still empty.
        if (!ReadConsoleW(in, wide.data() + wide.size(), room, &got, nullptr) || got == 0) {
            ok = false;
            break;
        }
        wide.resize(wide.size() + got * 2);
        // Looks at the last unit byte by byte, in little-endian order: a line feed is 0A 00. Until
        // it appears the line is unfinished and the loop reads on.
        const unsigned char* last = wide.data() + wide.size() - 2;
        if (last[0] == '\n' && last[1] == 0) break;
    }

    // Reached after success and failure alike. The handler stays armed until the mode is back, and
    // quietconsole is cleared before it is unregistered, so a late event changes nothing.
    SetConsoleMode(in, mode);
    quietconsole = INVALID_HANDLE_VALUE;
    SetConsoleCtrlHandler(restoreconsole, FALSE);
    // With echo off the user's Enter moved no cursor, so the line break is written here.
    if (output) WriteConsoleA(output.get(), "\r\n", 2, &written, nullptr);
    if (!ok) return TerminalRead::failed;

    uint32_t units = wide.size() / 2;
    const wchar_t* chars = reinterpret_cast<const wchar_t*>(wide.data());
    // Drops the whole line ending: "ab" with CR LF has four units and keeps two.
    while (units > 0 && (chars[units - 1] == L'\n' || chars[units - 1] == L'\r'))
        --units;
    // An empty answer is a valid one. It must leave here, since WideCharToMultiByte treats a
    // length of zero as an error.
    if (units == 0) return TerminalRead::ok;
    // The flag makes an unpaired surrogate fail the call, so that it is reported instead of
    // silently becoming a replacement character in the passphrase.
    int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, chars, static_cast<int>(units),
                                nullptr, 0, nullptr, nullptr);
    if (n <= 0) return TerminalRead::failed;
    line.resize(static_cast<uint32_t>(n));
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, chars, static_cast<int>(units),
                        reinterpret_cast<char*>(line.data()), n, nullptr, nullptr);
    return TerminalRead::ok;
}

std::string programfolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A path that does not fit is cut and n is then MAX_PATH, so that case gives an empty folder
    // instead of one taken from a truncated path.
    if (n == 0 || n >= MAX_PATH) return std::string();
    return std::string(path, dirpartsize(std::string(path, n)));
}

bool filestatus(const std::string& path, bool& exists, uint64_t& size, uint64_t& written) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    exists = GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) != 0;
    if (!exists) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    size = static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    written = static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 |
              data.ftLastWriteTime.dwLowDateTime;
    return true;
}

// Windows files have no such permission bits, and create below does not use the mode.
unsigned carriermode(const std::string&) {
    return 0;
}

unsigned outputmode(const std::string&) {
    return 0;
}

namespace {

// FILE_FLAG_BACKUP_SEMANTICS lets directories be opened as well. Links are followed, so the
// identity is that of the target.
bool fileid(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    // No access asked for and every sharing allowed: a file in use by anyone is still named.
    UniqueFile handle(CreateFileA(path.c_str(), 0,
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
        UniqueHandle marked(CreateMutexA(nullptr, FALSE, markname(candidate).c_str()));
        if (!marked) return false;
        // Another process's file of those digits, in some folder.
        if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
        UniqueFile made(CreateFileA(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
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
    // Each call opens the file anew, and _O_APPEND puts its bytes behind those of earlier calls.
    // Nothing stays open afterwards that could block the container or the replacement.
    int out = _open(linked.c_str(), _O_WRONLY | _O_APPEND | _O_BINARY | _O_NOINHERIT);
    if (out < 0) return false;
    // _commit forces the data to the disk in every call, which is why commit has no flush of its
    // own.
    bool ok = writeall(out, data, n) && _commit(out) == 0;
    // _close stands first so that it runs even when ok is false; the other way round a failed
    // write would leak the descriptor.
    return _close(out) == 0 && ok;
}

bool TemporaryFile::commit(const std::string& destination) {
    return moveonto(destination);
}

void removestale(const std::string& destination) {
    std::string folder = destination.substr(0, dirpartsize(destination));
    WIN32_FIND_DATAA found;
    UniqueFind search(FindFirstFileA(tooltempglob(folder).c_str(), &found));
    if (!search) return;
    do {
        if (!istooltempname(found.cFileName) ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            continue;
        // The mutex lives as long as a process holds it; any answer but "no such mutex" (one of
        // another user's, say) leaves the file alone.
        UniqueHandle inuse(OpenMutexA(SYNCHRONIZE, FALSE, markname(found.cFileName).c_str()));
        if (inuse || GetLastError() != ERROR_FILE_NOT_FOUND) continue;
        DeleteFileA((folder + found.cFileName).c_str());
    } while (FindNextFileA(search.get(), &found));
}
