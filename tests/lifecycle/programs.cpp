// Runs of the real Hushpad.exe: starting, finishing with the boxes shown, the prompt.
#include "programs.h"

namespace programs {

const std::string& programbytes() {
    static const std::string bytes = [] {
        std::string out;
        driver::readfile(driver::hushpadexe(), out);
        return out;
    }();
    return bytes;
}

std::string folderwithprogram(const std::string& folder, std::string& program, const char* name) {
    std::string path = driver::freshfolder(folder);
    program = path + name;
    if (path.empty() || !CopyFileA(driver::hushpadexe().c_str(), program.c_str(), FALSE)) return "";
    return path;
}

std::string tempdir() {
    char path[MAX_PATH];
    DWORD n = GetTempPathA(sizeof path, path);
    return std::string(path, n);
}

std::set<std::string> copiesin(const std::string& folder) {
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "Hushpad-*.exe").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do
        names.insert(data.cFileName);
    while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

bool start(driver::Process& process, const std::string& exe, const std::string& arguments) {
    return process.start(driver::quote(exe) + " " + arguments);
}

Ending finish(driver::Process& process, DWORD timeout) {
    Ending ending;
    DWORD begin = GetTickCount();
    while (!(ending.ended = process.wait(20, ending.code))) {
        driver::WindowQuery main;
        main.classname = kmainclass;
        main.processid = process.id();
        if (driver::findwindow(main)) ending.mainwindow = true;
        if (HWND box = driver::waitmessagebox(process.id(), 0)) {
            ending.boxes.push_back(driver::messagetext(box));
            driver::click(box, IDOK);
            driver::waitgone(box);
        }
        if (GetTickCount() - begin > timeout) break;
    }
    return ending;
}

Ending run(const std::string& exe, const std::string& arguments) {
    driver::Process process;
    if (!start(process, exe, arguments)) return Ending();
    return finish(process);
}

bool answerprompt(DWORD process, const std::string& passphrase, DWORD* owner, bool cancel) {
    HWND prompt = driver::waitdialog(kpromptcaption, process);
    if (!prompt) return false;
    if (owner) *owner = driver::windowprocess(prompt);
    if (!driver::setitemtext(prompt, 1001, passphrase)) return false;
    return driver::click(prompt, cancel ? 4 : 3) && driver::waitgone(prompt);
}

HWND waitmain(DWORD process, DWORD timeout) {
    driver::WindowQuery query;
    query.classname = kmainclass;
    query.processid = process;
    return driver::waitwindow(query, timeout);
}

}  // namespace programs

namespace programs {

namespace {

// The Unix path (UTF-8) of a Windows path under Wine; empty elsewhere.
std::string unixpath(const std::string& path) {
    using Convert = char*(__cdecl*)(const wchar_t*);
    auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    wchar_t wide[MAX_PATH];
    if (!convert || !MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH)) return "";
    char* unix = convert(wide);
    if (!unix) return "";
    std::string out = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return out;
}

// Starts a Unix program under Wine. The command line is UTF-8, as Unix paths here are, so it
// goes through the wide CreateProcessW (the ANSI one would read it as Big5). Wine's process
// handle for a Unix program does not follow it, so callers poll for its effect.
bool rununix(const std::string& commandline) {
    int n = MultiByteToWideChar(CP_UTF8, 0, commandline.c_str(), -1, nullptr, 0);
    if (n <= 0) return false;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, commandline.c_str(), -1, &wide[0], n);
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, &wide[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                        &info))
        return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

bool waitexists(const std::string& path) {
    for (DWORD start = GetTickCount(); !driver::fileexists(path); Sleep(20))
        if (GetTickCount() - start > driver::kwait) return false;
    return true;
}

}  // namespace

bool makesymlink(const std::string& link, const std::string& target) {
    wchar_t widelink[MAX_PATH], widetarget[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, widelink, MAX_PATH) &&
        MultiByteToWideChar(CP_ACP, 0, target.c_str(), -1, widetarget, MAX_PATH) &&
        CreateSymbolicLinkW(widelink, widetarget, 0) && driver::fileexists(link))
        return true;
    // Wine converts a path whose last part does not exist yet as well.
    std::string unixlink = unixpath(link);
    std::string unixtarget = unixpath(target);
    if (unixlink.empty() || unixtarget.empty()) return false;
    return rununix("/bin/ln -s " + driver::quote(unixtarget) + " " + driver::quote(unixlink)) &&
           waitexists(link);
}

bool removeunfollowed(const std::string& path) {
    std::string unix = unixpath(path);
    if (unix.empty()) return driver::removetree(path) || DeleteFileA(path.c_str()) != 0;
    // Gone when the name no longer shows in its folder's listing: a dangling link's attributes
    // cannot be asked.
    auto listed = [&] {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(path.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return false;
        FindClose(find);
        return true;
    };
    // Nothing to wait for, so no rm: the Unix program starts a few milliseconds after
    // CreateProcessW returns, by when the caller may have made the name afresh, and would
    // remove that.
    if (!listed()) return true;
    if (!rununix("/bin/rm -rf " + driver::quote(unix))) return false;
    for (DWORD start = GetTickCount(); GetTickCount() - start < driver::kwait; Sleep(20))
        if (!listed()) return true;
    return false;
}

}  // namespace programs
