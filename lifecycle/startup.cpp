// The process preparation, the switch table with its two handlers, and the error message box.
#include "startup.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bytes.h"
#include "errorbox.h"
#include "fileenddata.h"
#include "handles.h"
#include "messages.h"
#include "win32/widen.h"

StartupState startupstate;

namespace {

const char portablemarker[] = "Hushpad.portable";
const char tempbase[] = "Hushpad";
const char tempextension[] = "exe";
constexpr int eraseattempts = 30;
constexpr DWORD erasepause = 100;

[[noreturn]] void endprocess(int code) {
    ExitProcess(static_cast<UINT>(code));
}

struct SwitchEntry {
    const char* name;
    void (*handler)(const char* value);
};

void editswitch(const char* value) {
    startupstate.editpath = value;
    startupstate.editmode = true;
}

// The long form of an existing path, so that a short (8.3) spelling of the temporary folder in
// one process still compares equal to the long one in another.
std::string longpath(const std::string& path) {
    wchar_t full[MAX_PATH];
    DWORD n = GetFullPathNameW(widen(path).c_str(), MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH) return path;
    wchar_t longer[MAX_PATH];
    n = GetLongPathNameW(full, longer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return narrow(full);
    return narrow(longer);
}

// ASCII letters compared without case and every other byte as it is, as the file system
// compares the all-ASCII names of copies: no byte of a UTF-8 sequence is ever folded.
bool asciiequal(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool ishexdigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The name tempname gives a copy: Hushpad-XXXX.exe.
bool iscopyname(const std::string& name) {
    size_t baselength = std::strlen(tempbase);
    size_t extensionlength = std::strlen(tempextension);
    if (name.size() != baselength + 1 + 4 + 1 + extensionlength) return false;
    if (!asciiequal(name.c_str(), tempbase, baselength) || name[baselength] != '-') return false;
    for (size_t i = 1; i <= 4; ++i)
        if (!ishexdigit(name[baselength + i])) return false;
    return name[baselength + 5] == '.' &&
           asciiequal(name.c_str() + baselength + 6, tempextension, extensionlength);
}

// Paths compared as the file system compares names: in UTF-16, ordinal, ignoring case.
bool samepath(const std::wstring& a, const std::wstring& b) {
    return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The path the system finds for an open file or folder, without a trailing backslash; empty on
// failure.
std::wstring finalpath(HANDLE handle) {
    // A substituted drive or a share may resolve to a path longer than the one opened.
    DWORD n = GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
    if (n == 0) return std::wstring();
    std::wstring out(n, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, &out[0], n, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= n) return std::wstring();
    out.resize(length);
    if (!out.empty() && out.back() == L'\\') out.pop_back();
    return out;
}

// Only what tempname makes for a hand-over can be the subject of a hand-back. Anyone can start
// the program with the erase switch, and the program started by hand with the edit switch hands
// back its own path: neither may cost the user a file. This is the part that needs no file.
bool iscopypath(const std::string& full) {
    std::string folder = dirpart(full);
    if (folder.size() == full.size() || !iscopyname(full.substr(folder.size()))) return false;
    std::wstring widefolder = widen(folder);
    return samepath(widefolder, widen(longpath(startupstate.tempdir))) ||
           samepath(widefolder, widen(startupstate.tempdir));
}

// The rest, asked of the open file itself so that nothing can be swapped in between: no link
// or other reparse point, no folder, the very file the path names, readable, and no trailer (a
// copy never holds a note; a file that does is somebody's carrier). Under Wine a Unix symbolic
// link opens as the file it names, with no reparse attribute; its final path then names the
// target, not the folder's entry.
bool isbarecopy(HANDLE handle, const std::string& full) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
        return false;
    std::string folder = dirpart(full);
    // The folder is resolved the same way, so a temporary folder reached through a link, a
    // substituted drive or a share still matches.
    UniqueFile folderhandle(CreateFileW(widen(folder).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                        nullptr));
    if (!folderhandle) return false;
    std::wstring folderpath = finalpath(folderhandle.get());
    if (folderpath.empty() ||
        !samepath(finalpath(handle), folderpath + L'\\' + widen(full.substr(folder.size()))))
        return false;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle, &size) || size.QuadPart <= 0) return false;
    LONGLONG endsize = size.QuadPart < 8 ? size.QuadPart : 8;
    LARGE_INTEGER at;
    at.QuadPart = size.QuadPart - endsize;
    unsigned char end[FileEndData::endheadersize];
    DWORD done = 0;
    if (!SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) ||
        !ReadFile(handle, end, static_cast<DWORD>(endsize), &done, nullptr) || done != endsize)
        return false;
    // An end header, whole or damaged, is refused alike.
    return endsize < 8 || dec32le(end) != FileEndData::endmarker;
}

enum class EraseAttempt { erased, inuse, refused };

// Opens without following a link, checks, and deletes through the same handle. Sharing only
// reading keeps writers out from the check to the deletion.
EraseAttempt eraseonce(const std::string& full) {
    const DWORD notfollowed = FILE_FLAG_OPEN_REPARSE_POINT;
    UniqueFile handle(CreateFileW(widen(full).c_str(), DELETE | GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, notfollowed, nullptr));
    if (!handle) {
        DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
            return EraseAttempt::refused;
        // Held by another process: worth waiting for only if it reads as a copy meanwhile. A
        // file nobody may read is not known to be one.
        UniqueFile reader(CreateFileW(widen(full).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, notfollowed, nullptr));
        return reader && isbarecopy(reader.get(), full) ? EraseAttempt::inuse
                                                        : EraseAttempt::refused;
    }
    if (!isbarecopy(handle.get(), full)) return EraseAttempt::refused;
    FILE_DISPOSITION_INFO disposition = {TRUE};
    // Refused while the ending copy's image is still mapped.
    return SetFileInformationByHandle(handle.get(), FileDispositionInfo, &disposition,
                                      sizeof disposition)
               ? EraseAttempt::erased
               : EraseAttempt::inuse;
}

[[noreturn]] void eraseswitch(const char* value) {
    if (!fileexists(value)) endprocess(-1);
    std::string full = longpath(value);
    if (!iscopypath(full)) endprocess(-1);
    // The copy that hands back is still ending when this runs; until its image is unmapped the
    // file cannot be deleted.
    for (int attempt = 1;; ++attempt) {
        switch (eraseonce(full)) {
        case EraseAttempt::erased:
            endprocess(0);
        case EraseAttempt::refused:
            endprocess(-1);
        case EraseAttempt::inuse:
            break;
        }
        Sleep(erasepause);
        if (attempt == eraseattempts) {
            showerror(text::eraseerror);
            endprocess(-1);
        }
    }
}

const SwitchEntry switches[] = {
    {"-edit", editswitch},
    {"-erase", eraseswitch},
};

enum class SelfPath { named, toolong, unnamable };

// The running program's path in UTF-8. Within MAX_PATH (the longest path the program names), and
// never cut: a cut path would name another file or none.
SelfPath ownpath(HMODULE module, std::string& out) {
    wchar_t wide[MAX_PATH];
    DWORD n = GetModuleFileNameW(module, wide, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return SelfPath::toolong;
    out = narrow(wide, static_cast<int>(n));
    return out.empty() ? SelfPath::unnamable : SelfPath::named;
}

}  // namespace

void startup() {
    startupstate.hinstance = GetModuleHandleW(nullptr);
    switch (ownpath(startupstate.hinstance, startupstate.selfpath)) {
    case SelfPath::named:
        break;
    // A cut path, or one UTF-8 cannot spell (a lone surrogate), would name another file or none:
    // a carrier would open as an empty new note, and every copy and save would go wrong.
    case SelfPath::toolong:
        showerror(text::pathtoolong);
        endprocess(-1);
    case SelfPath::unnamable:
        showerror(text::pathunusable);
        endprocess(-1);
    }
    InitCommonControls();
    startupstate.findmessage = RegisterWindowMessageW(FINDMSGSTRINGW);
    // Loading the library registers RichEdit20W; the handle is never needed again.
    if (!LoadLibraryW(L"RichEd20.DLL")) {
        showerror(text::richeditmissing);
        endprocess(-1);
    }
    std::srand(GetTickCount());

    std::string programdir = dirpart(startupstate.selfpath);
    if (fileexists((programdir + portablemarker).c_str())) {
        startupstate.tempdir = programdir;
    } else {
        wchar_t temp[MAX_PATH];
        DWORD length = GetTempPathW(MAX_PATH, temp);
        // Without a temporary folder the copies go beside the program, as in portable mode.
        if (length == 0 || length >= MAX_PATH)
            startupstate.tempdir = programdir;
        else
            startupstate.tempdir = narrow(temp, static_cast<int>(length));
    }
    if (startupstate.tempdir.empty() || startupstate.tempdir.back() != '\\')
        startupstate.tempdir += '\\';
}

bool eraseidlecopy(const std::string& full) {
    return iscopypath(full) && eraseonce(full) == EraseAttempt::erased;
}

void parseswitches(int argc, wchar_t** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string utf8 = narrow(argv[i]);
        const char* argument = utf8.c_str();
        for (const SwitchEntry& entry : switches) {
            if (_strnicmp(argument, entry.name, std::strlen(entry.name)) != 0) continue;
            const char* colon = std::strchr(argument, ':');
            if (!colon) {
                showerror(text::badswitch);
                endprocess(-1);
            }
            entry.handler(colon + 1);
            break;
        }
    }
}
