// The process preparation, the switch table with its two handlers, and the small path and
// message utilities.
#include "startup.h"

#include <commctrl.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file.h"
#include "fileenddata.h"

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
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (n == 0 || n >= sizeof full) return path;
    char longer[MAX_PATH];
    n = GetLongPathNameA(full, longer, sizeof longer);
    if (n == 0 || n >= sizeof longer) return full;
    return longer;
}

// Only what tempname makes for a hand-over can be the subject of a hand-back. Anyone can start
// the program with the erase switch, and the program started by hand with the edit switch hands
// back its own path: neither may cost the user a file.
bool istemporarycopy(const char* path) {
    std::string full = longpath(path);
    std::string::size_type slash = full.find_last_of('\\');
    if (slash == std::string::npos) return false;
    const char* name = full.c_str() + slash + 1;
    size_t baselength = std::strlen(tempbase);
    if (std::strlen(name) != baselength + 1 + 4 + 1 + std::strlen(tempextension)) return false;
    if (_strnicmp(name, tempbase, baselength) != 0 || name[baselength] != '-') return false;
    for (int i = 1; i <= 4; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[baselength + i]))) return false;
    if (name[baselength + 5] != '.' || _stricmp(name + baselength + 6, tempextension) != 0)
        return false;
    if (_stricmp(dirpart(full).c_str(), longpath(startupstate.tempdir).c_str()) != 0 &&
        _stricmp(dirpart(full).c_str(), startupstate.tempdir.c_str()) != 0)
        return false;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // A temporary copy never holds a note; a file that does is somebody's carrier. A file that
    // cannot be read would pass for note-free, so it must read first (and stay open meanwhile).
    file probe(path, false, false);
    unsigned char first;
    if (!probe.read(&first, 1)) return false;
    try {
        FileEndData trailer(path, true);
        return !trailer.found();
    } catch (const FEDError&) {
        return false;
    }
}

[[noreturn]] void eraseswitch(const char* value) {
    if (!fileexists(value) || !istemporarycopy(value)) endprocess(-1);
    // The copy that hands back is still ending when this runs; until its image is unmapped the
    // file cannot be deleted.
    for (int attempt = 1;; ++attempt) {
        if (!fileexists(value)) endprocess(-1);
        if (DeleteFileA(value)) endprocess(0);
        Sleep(erasepause);
        if (attempt == eraseattempts) {
            showerror("清除暫存檔案錯誤!");
            endprocess(-1);
        }
    }
}

const SwitchEntry switches[] = {
    {"-edit", editswitch},
    {"-erase", eraseswitch},
};

enum class SelfPath { named, toolong, unnamable };

// path in the ANSI code page into out, when it converts there and back to exactly path and fits
// (terminator included) in size bytes.
SelfPath ansiform(const std::wstring& path, char* out, size_t size) {
    BOOL lossy = FALSE;
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, nullptr, 0,
                                nullptr, &lossy);
    if (n <= 0 || lossy) return SelfPath::unnamable;
    if (static_cast<size_t>(n) > size) return SelfPath::toolong;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, out, n, nullptr, nullptr);
    wchar_t back[MAX_PATH];
    int m = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, out, -1, back, MAX_PATH);
    if (m <= 0 || path != back) return SelfPath::unnamable;
    return SelfPath::named;
}

// The running program's path in the ANSI code page. GetModuleFileNameA puts '?' for characters
// the code page lacks (a folder named 资料 under code page 950), so the path comes in full
// width and, when its ANSI form cannot name the file, the short (8.3) form stands in for it.
SelfPath ansiselfpath(HMODULE module, char* out, size_t size) {
    std::wstring wide(32768, L'\0');
    DWORD n = GetModuleFileNameW(module, &wide[0], static_cast<DWORD>(wide.size()));
    if (n == 0 || n >= wide.size()) return SelfPath::toolong;
    wide.resize(n);
    SelfPath result = ansiform(wide, out, size);
    if (result == SelfPath::named) return result;
    std::wstring shortform(32768, L'\0');
    DWORD s = GetShortPathNameW(wide.c_str(), &shortform[0], static_cast<DWORD>(shortform.size()));
    if (s == 0 || s >= shortform.size()) return result;
    shortform.resize(s);
    SelfPath shortresult = ansiform(shortform, out, size);
    return shortresult == SelfPath::named ? shortresult : result;
}


}  // namespace

void startup() {
    startupstate.hinstance = GetModuleHandleA(nullptr);
    switch (ansiselfpath(startupstate.hinstance, startupstate.selfpath,
                         sizeof startupstate.selfpath)) {
    case SelfPath::named:
        break;
    // A cut path, or one with '?' for what the code page lacks, would name another file or none:
    // a carrier would open as an empty new note, and every copy and save would go wrong.
    case SelfPath::toolong:
        showerror("程式路徑過長!");
        endprocess(-1);
    case SelfPath::unnamable:
        showerror("程式路徑含有無法使用的字元!");
        endprocess(-1);
    }
    InitCommonControls();
    startupstate.findmessage = RegisterWindowMessageA("commdlg_FindReplace");
    // Loading the library registers RichEdit20A; the handle is never needed again.
    if (!LoadLibraryA("RichEd20.DLL")) {
        showerror("Error loading RichEdit control!");
        endprocess(-1);
    }
    std::srand(GetTickCount());

    std::string programdir = dirpart(startupstate.selfpath);
    if (fileexists((programdir + portablemarker).c_str())) {
        startupstate.tempdir = programdir;
    } else {
        char temp[MAX_PATH];
        DWORD length = GetTempPathA(sizeof temp, temp);
        // Without a temporary folder the copies go beside the program, as in portable mode.
        if (length == 0 || length >= sizeof temp)
            startupstate.tempdir = programdir;
        else
            startupstate.tempdir = temp;
    }
    if (startupstate.tempdir.empty() || startupstate.tempdir.back() != '\\')
        startupstate.tempdir += '\\';
}

void parseswitches(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        for (const SwitchEntry& entry : switches) {
            if (_strnicmp(argument, entry.name, std::strlen(entry.name)) != 0) continue;
            const char* colon = std::strchr(argument, ':');
            if (!colon) {
                showerror("格式不正確的指令行參數!");
                endprocess(-1);
            }
            entry.handler(colon + 1);
            break;
        }
    }
}

void showerror(const char* text) {
    MessageBoxA(nullptr, text, "Hushpad::error", MB_OK | MB_ICONEXCLAMATION);
}

bool fileexists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

std::string dirpart(const std::string& path) {
    // Paths are in the ANSI code page, where the trail byte of a double-byte character (許, 功,
    // 蓋 in code page 950) may be 0x5C: only a backslash that starts a character separates.
    std::string::size_type slash = std::string::npos;
    for (std::string::size_type i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (c == '\\')
            slash = i;
        else if (IsDBCSLeadByte(c) && i + 1 < path.size())
            ++i;
    }
    return slash == std::string::npos ? path : path.substr(0, slash + 1);
}

bool freetempname(const std::string& prefix, const char* base, const char* extension,
                  std::string& out) {
    for (int attempt = 0; attempt < 64; ++attempt) {
        if (!tempname(prefix, base, extension, out)) return false;
        if (!fileexists(out.c_str())) return true;
    }
    return false;
}

bool tempname(const std::string& prefix, const char* base, const char* extension, std::string& out) {
    char name[MAX_PATH];
    int n = std::snprintf(name, sizeof name, "%s%s-%04X.%s", prefix.c_str(), base,
                          static_cast<unsigned>(std::rand()), extension);
    if (n < 0 || n >= static_cast<int>(sizeof name)) return false;
    out = name;
    return true;
}
