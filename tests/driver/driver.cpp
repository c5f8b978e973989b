// The test driver's processes, window search and window handling, over plain Win32 calls.
#include "driver.h"

#include <tlhelp32.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

namespace driver {

namespace {

// Milliseconds slept between two looks in the polling loops below.
constexpr DWORD kpoll = 20;
// A driven program may be busy; a cross-process message that takes longer than this means it
// hangs, and the test should fail rather than hang with it.
constexpr UINT ksendtimeout = 5000;

// Carries the query into the EnumWindows callback through its LPARAM and the result back out. The
// query is borrowed, so it must outlive the enumeration; found stays null if no window matches.
struct Search {
    const WindowQuery* query;
    HWND found;
};

// Every criterion that is set must hold, and one left null or zero is skipped. Hidden windows
// never match, so a dialog that exists but is not yet shown is not found.
bool matches(HWND window, const WindowQuery& query) {
    if (window == query.except || !IsWindowVisible(window)) return false;
    if (query.processid != 0 && windowprocess(window) != query.processid) return false;
    if (query.classname) {
        char name[256] = {};
        // The buffer starts zeroed, so if the call fails the name compares as empty.
        GetClassNameA(window, name, sizeof name);
        if (std::strcmp(name, query.classname) != 0) return false;
    }
    // GetDlgItem looks only at direct children, so a control nested in a child window does not
    // count.
    if (query.control && !GetDlgItem(window, query.control)) return false;
    if (query.widecaption) {
        wchar_t caption[1024] = {};
        // At most 1023 characters are fetched and the comparison is exact, so a longer caption in
        // the query can never match.
        GetWindowTextW(window, caption, 1024);
        if (std::wcscmp(caption, query.widecaption) != 0) return false;
    }
    if (query.caption || query.captionprefix) {
        // Top-level captions are kept by the window manager side, so GetWindowTextA is safe
        // across processes here, unlike for controls.
        char caption[1024] = {};
        GetWindowTextA(window, caption, sizeof caption);
        if (query.caption && std::strcmp(caption, query.caption) != 0) return false;
        if (query.captionprefix &&
            std::strncmp(caption, query.captionprefix, std::strlen(query.captionprefix)) != 0)
            return false;
    }
    return true;
}

// Returning FALSE ends the enumeration, so the first match in the order EnumWindows gives wins.
BOOL CALLBACK visit(HWND window, LPARAM context) {
    Search* search = reinterpret_cast<Search*>(context);
    if (!matches(window, *search->query)) return TRUE;
    search->found = window;
    return FALSE;
}

struct BoxSearch {
    DWORD processid;
    HWND found;
};

// Recognises a message box by its parts: the system dialog class, a label with id 0xFFFF and no
// edit control. WindowQuery has no way to ask for a missing child, hence this separate callback.
BOOL CALLBACK visitbox(HWND window, LPARAM context) {
    BoxSearch* search = reinterpret_cast<BoxSearch*>(context);
    WindowQuery query;
    query.classname = "#32770";
    query.processid = search->processid;
    // The passphrase dialogs' labels are static 0xFFFF too; a message box has no edit control.
    if (matches(window, query) && GetDlgItem(window, 0xFFFF) &&
        !FindWindowExA(window, nullptr, "Edit", nullptr)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// A variable that is unset and one that is set but empty both give "", so callers need only one
// test.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Turns a Unix path into the one a program under Wine sees, where drive Z: is by default the root:
// "/tmp/a" becomes "Z:\tmp\a". A relative path only has its slashes turned.
std::string windowspath(const std::string& linuxpath) {
    std::string out = linuxpath;
    for (char& c : out)
        if (c == '/') c = '\\';
    // Tests the original, because the leading slash in out is already a backslash.
    if (!linuxpath.empty() && linuxpath[0] == '/') out = "Z:" + out;
    return out;
}

std::string hushpadexe() {
    std::string exe = env("HUSHPAD_EXE");
    return exe.empty() ? exe : windowspath(exe);
}

namespace {

// In UTF-16, so that names the ANSI code page cannot spell (which the A calls list as '?') go too.
bool removewidetree(const std::wstring& folder) {
    std::wstring base = folder;
    if (!base.empty() && base.back() != L'\\') base += L'\\';
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((base + L"*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // Following these two entries would recurse into the same folder without end, or climb
            // into the parent and delete there.
            if (!std::wcscmp(data.cFileName, L".") || !std::wcscmp(data.cFileName, L"..")) continue;
            std::wstring path = base + data.cFileName;
            // DeleteFileW refuses a read-only file, so the attributes are cleared first. The
            // folder test below uses the attributes the search had already recorded.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removewidetree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find, &data));
        // An open search handle keeps the folder in use, so it has to be closed before the folder
        // itself can be removed.
        FindClose(find);
    }
    SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Failures on single entries are not reported where they happen: whatever is left makes the
    // folder non-empty, and this call then fails. A folder that never existed also gives false.
    return RemoveDirectoryW(folder.c_str()) != 0;
}

}  // namespace

bool removetree(const std::string& folder) {
    // With length -1 the count includes the terminator: "ab" gives 3. The string is sized for all
    // of it, and pop_back then drops the terminator so that it does not end up inside the paths
    // built from it.
    int n = MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, nullptr, 0);
    if (n <= 0) return false;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, &wide[0], n);
    wide.pop_back();
    return removewidetree(wide);
}

// Gives an empty folder under the build's testdata, with a trailing backslash so that a file name
// can be appended directly, or "" on failure.
std::string freshfolder(const std::string& name) {
    std::string build = env("HUSHPAD_BUILD");
    if (build.empty()) return "";
    std::string testdata = windowspath(build) + "\\testdata";
    // The result is ignored because the folder usually exists already; if it really cannot be
    // made, creating the folder inside it fails below.
    CreateDirectoryA(testdata.c_str(), nullptr);
    std::string folder = testdata + "\\" + name;
    // Fails harmlessly when there is nothing to remove. If leftovers of an earlier run survive,
    // the next CreateDirectoryA fails on the existing folder, and the caller gets "" instead of
    // old files.
    removetree(folder);
    if (!CreateDirectoryA(folder.c_str(), nullptr)) return "";
    return folder + "\\";
}

// Reads the whole file into out, which is left as it was on any failure.
bool readfile(const std::string& path, std::string& out) {
    // Sharing for writing lets this open a file that another process still holds open for writing,
    // provided that process shares reading.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(file, &size) != 0;
    std::string bytes(ok ? static_cast<size_t>(size.QuadPart) : 0, '\0');
    DWORD done = 0;
    // An empty file is a success without a read; otherwise a short read counts as failure.
    if (ok && !bytes.empty())
        ok = ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &done, nullptr) &&
             done == bytes.size();
    CloseHandle(file);
    if (ok) out.swap(bytes);
    return ok;
}

// Replaces an existing file. A false result may still leave an empty or partly written file
// behind.
bool writefile(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    bool ok = bytes.empty() ||
              (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
               done == bytes.size());
    // CloseHandle stands first so that the handle is closed even when the write failed.
    return CloseHandle(file) && ok;
}

// True for folders as well as files.
bool fileexists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Counts the entries that match the wildcard pattern, subfolders included. A missing folder gives
// 0, just like one without matches.
int countfiles(const std::string& folder, const char* pattern) {
    std::string base = folder;
    if (!base.empty() && base.back() != '\\') base += '\\';
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((base + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do {
        if (std::strcmp(data.cFileName, ".") && std::strcmp(data.cFileName, "..")) ++count;
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return count;
}

// The driven program ends with its owner, so a test that returns early leaves no process running.
Process::~Process() {
    kill();
}

// The source is emptied, otherwise its destructor would terminate the process that has just
// changed hands.
Process::Process(Process&& other) noexcept : process(other.process), processid(other.processid) {
    other.process = nullptr;
    other.processid = 0;
}

// The process held so far is terminated first. Without the self check, assigning an object to
// itself would kill the very process it should keep.
Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        kill();
        process = other.process;
        processid = other.processid;
        other.process = nullptr;
        other.processid = 0;
    }
    return *this;
}

// Ends the process held before, so one object drives one process at a time. If the start fails,
// the object is left empty.
bool Process::start(const std::string& commandline) {
    kill();
    std::vector<char> line(commandline.begin(), commandline.end());
    line.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return false;
    // Only the process handle is used later; closing the thread handle does not affect the running
    // thread.
    CloseHandle(info.hThread);
    process = info.hProcess;
    processid = info.dwProcessId;
    return true;
}

bool Process::start(const std::wstring& commandline) {
    kill();
    // CreateProcessW may write into the command line, so it gets a modifiable copy with its own
    // terminator.
    std::vector<wchar_t> line(commandline.begin(), commandline.end());
    line.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return false;
    CloseHandle(info.hThread);
    process = info.hProcess;
    processid = info.dwProcessId;
    return true;
}

// Asks for just the rights the other methods need: waiting, reading the exit code and terminating.
// An attached process is owned like a started one, so the destructor kills it too.
bool Process::attach(DWORD id) {
    kill();
    process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, id);
    processid = process ? id : 0;
    return process != nullptr;
}

// False means nothing is held, the time ran out or the wait failed. The process keeps running
// after a timeout, and the handle stays held after an exit.
bool Process::wait(DWORD timeout, DWORD& code) {
    if (!process || WaitForSingleObject(process, timeout) != WAIT_OBJECT_0) return false;
    return GetExitCodeProcess(process, &code) != 0;
}

bool Process::running() const {
    return process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

void Process::kill() {
    if (!process) return;
    // A process that has already exited only needs its handle closed.
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process, 1);
        // TerminateProcess returns before the process is gone. Waiting here lets a following step
        // delete or reopen the files it held.
        WaitForSingleObject(process, kwait);
    }
    CloseHandle(process);
    process = nullptr;
    processid = 0;
}

// Nothing is escaped, so the text must not contain a quotation mark itself.
std::string quote(const std::string& text) {
    return "\"" + text + "\"";
}

// 0xDEADBEEF stands for a process that did not start or did not finish in time. In the latter case
// the local Process kills it on return.
DWORD runandwait(const std::string& commandline, DWORD timeout) {
    Process process;
    DWORD code = 0;
    if (!process.start(commandline) || !process.wait(timeout, code)) return 0xDEADBEEF;
    return code;
}

HWND findwindow(const WindowQuery& query) {
    Search search = {&query, nullptr};
    EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Looks before checking the clock, so a timeout of 0 still searches once. The unsigned subtraction
// stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
HWND waitwindow(const WindowQuery& query, DWORD timeout) {
    DWORD start = GetTickCount();
    for (;;) {
        if (HWND window = findwindow(query)) return window;
        if (GetTickCount() - start >= timeout) return nullptr;
        Sleep(kpoll);
    }
}

HWND waitdialog(const char* caption, DWORD processid, DWORD timeout) {
    WindowQuery query;
    query.classname = "#32770";
    query.caption = caption;
    query.processid = processid;
    return waitwindow(query, timeout);
}

HWND waitmessagebox(DWORD processid, DWORD timeout) {
    DWORD start = GetTickCount();
    for (;;) {
        BoxSearch search = {processid, nullptr};
        EnumWindows(visitbox, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        if (GetTickCount() - start >= timeout) return nullptr;
        Sleep(kpoll);
    }
}

// A window that is merely hidden counts as gone, in line with matches, which does not find hidden
// windows.
bool waitgone(HWND window, DWORD timeout) {
    DWORD start = GetTickCount();
    while (IsWindow(window) && IsWindowVisible(window)) {
        if (GetTickCount() - start >= timeout) return false;
        Sleep(kpoll);
    }
    return true;
}

DWORD windowprocess(HWND window) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    return id;
}

std::string imagepath(DWORD processid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processid);
    if (!process) return "";
    // size goes in as the room in the buffer and comes back as the path's length without the
    // terminator.
    char path[MAX_PATH * 2] = {};
    DWORD size = sizeof path;
    bool ok = QueryFullProcessImageNameA(process, 0, path, &size) != 0;
    CloseHandle(process);
    return ok ? std::string(path, size) : "";
}

// Sends the messages itself because GetWindowTextA does not fetch a control's text from another
// process. A null window, a hung program and an empty text all give "".
std::string text(HWND window) {
    DWORD_PTR length = 0;
    if (!window || !SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG,
                                        ksendtimeout, &length))
        return "";
    // One more than the length, for the terminator that WM_GETTEXT writes and counts in the size
    // it is given.
    std::vector<char> buffer(length + 1, '\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, buffer.size(),
                             reinterpret_cast<LPARAM>(buffer.data()), SMTO_ABORTIFHUNG,
                             ksendtimeout, &copied))
        return "";
    return std::string(buffer.data(), copied);
}

std::string itemtext(HWND dialog, int id) {
    return text(GetDlgItem(dialog, id));
}

std::string messagetext(HWND box) {
    return itemtext(box, 0xFFFF);
}

bool setitemtext(HWND dialog, int id, const std::string& value) {
    HWND control = GetDlgItem(dialog, id);
    DWORD_PTR result = 0;
    return control &&
           SendMessageTimeoutA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()),
                               SMTO_ABORTIFHUNG, ksendtimeout, &result) &&
           result == TRUE;
}

// Posted rather than sent: a click that opens a modal dialog would otherwise hold the caller until
// that dialog closed. True says only that the message was queued, so callers must wait for the
// effect.
bool click(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    return button && PostMessageA(button, BM_CLICK, 0, 0);
}

// BN_CLICKED is 0, the same code a menu item carries, so this serves for menu commands and buttons
// alike.
bool command(HWND window, int id) {
    return PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0) != 0;
}

// The last arguments imitate real keystrokes: repeat count 1, and for the release also bits 30 and
// 31, meaning the key was down and is going up. Posted keys do not change the key state, so
// combinations with modifiers need sendkeys.
bool key(HWND window, UINT virtualkey) {
    return PostMessageA(window, WM_KEYDOWN, virtualkey, 1) &&
           PostMessageA(window, WM_KEYUP, virtualkey, 0xC0000001);
}

bool close(HWND window) {
    return PostMessageA(window, WM_CLOSE, 0, 0) != 0;
}

// The text is read before the click, while the box still exists. The timeout applies separately to
// the box appearing and to it going away, so the call can take about twice that long.
bool answermessagebox(DWORD processid, std::string& textout, int button, DWORD timeout) {
    HWND box = waitmessagebox(processid, timeout);
    if (!box) return false;
    textout = messagetext(box);
    if (!click(box, button)) return false;
    return waitgone(box, timeout);
}

// The UTF-16 counterpart of text, with retries: for a reported length of 20 it tries buffers of
// 36, 72, 144 and 288 units.
std::wstring widetext(HWND window) {
    DWORD_PTR length = 0;
    if (!window || !SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG,
                                        ksendtimeout, &length))
        return L"";
    std::vector<wchar_t> buffer;
    DWORD_PTR copied = 0;
    // Room for the terminator and then some: a text that fills the buffer may have been cut.
    for (size_t room = length + 16; room < (length + 16) * 16; room *= 2) {
        buffer.assign(room, L'\0');
        copied = 0;
        if (!SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(),
                                 reinterpret_cast<LPARAM>(buffer.data()), SMTO_ABORTIFHUNG,
                                 ksendtimeout, &copied))
            return L"";
        // Done when the text clearly fits. An empty answer despite a reported length is not
        // believed and is asked for again with more room.
        if (copied + 1 < room && (copied > 0 || length == 0)) break;
    }
    return std::wstring(buffer.data(), copied < buffer.size() ? copied : 0);
}

std::wstring widecaption(HWND window) {
    wchar_t caption[1024] = {};
    GetWindowTextW(window, caption, 1024);
    return caption;
}

std::wstring itemwidetext(HWND dialog, int id) {
    return widetext(GetDlgItem(dialog, id));
}

std::wstring messagewidetext(HWND box) {
    return itemwidetext(box, 0xFFFF);
}

bool setitemwidetext(HWND dialog, int id, const std::wstring& value) {
    HWND control = GetDlgItem(dialog, id);
    DWORD_PTR result = 0;
    return control &&
           SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()),
                               SMTO_ABORTIFHUNG, ksendtimeout, &result) &&
           result == TRUE;
}

// The input goes to whatever has the focus, so bring the window to the front and wait for the
// focus first. Each UTF-16 unit is sent as a press and a release; a character outside the basic
// plane takes two units, so four events.
void typetext(const std::wstring& text) {
    std::vector<INPUT> inputs;
    for (wchar_t unit : text) {
        for (DWORD flags : {DWORD(KEYEVENTF_UNICODE), DWORD(KEYEVENTF_UNICODE | KEYEVENTF_KEYUP)}) {
            INPUT input = {};
            input.type = INPUT_KEYBOARD;
            input.ki.wScan = unit;
            input.ki.dwFlags = flags;
            inputs.push_back(input);
        }
    }
    if (!inputs.empty()) SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// For Ctrl+S the order is Ctrl down, S down, S up, Ctrl up. A modifier that was not released would
// stay held and change the input that follows.
void sendkeys(WORD key, std::initializer_list<WORD> modifiers) {
    std::vector<INPUT> inputs;
    auto add = [&inputs](WORD vk, DWORD flags) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = flags;
        inputs.push_back(input);
    };
    for (WORD modifier : modifiers)
        add(modifier, 0);
    add(key, 0);
    add(key, KEYEVENTF_KEYUP);
    for (WORD modifier : modifiers)
        add(modifier, KEYEVENTF_KEYUP);
    // One call for the whole sequence keeps other input from slipping in between its events.
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

bool tofront(HWND window, DWORD timeout) {
    DWORD start = GetTickCount();
    SetForegroundWindow(window);
    while (GetForegroundWindow() != window) {
        if (GetTickCount() - start >= timeout) return false;
        Sleep(kpoll);
        // Windows may refuse a request to change the foreground window, so it is repeated on each
        // round.
        SetForegroundWindow(window);
    }
    return true;
}

// The focus belongs to the thread that owns the control, and GetFocus would see only the caller's
// own, so that thread is asked by its id.
bool waitfocus(HWND control, DWORD timeout) {
    DWORD start = GetTickCount();
    DWORD thread = GetWindowThreadProcessId(control, nullptr);
    for (;;) {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        if (GetGUIThreadInfo(thread, &info) && info.hwndFocus == control) return true;
        if (GetTickCount() - start >= timeout) return false;
        Sleep(kpoll);
    }
}

// WM_NULL does nothing, but is answered only once the window's thread handles messages again. Sent
// messages overtake posted ones, so an earlier click may still be queued. Unlike elsewhere, long
// work is allowed up to a minute and not given up as hung.
bool settle(HWND window) {
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored) != 0;
}

}  // namespace driver

namespace driver {

// Counts how often each needle occurs in the process's committed, readable memory; counts lines up
// with needles. The handle needs the rights to query and read memory, and reading is not among
// those attach asks for.
bool countinmemory(HANDLE process, const std::vector<std::string>& needles,
                   std::vector<size_t>& counts) {
    counts.assign(needles.size(), 0);
    std::vector<char> region;
    bool walked = false;
    MEMORY_BASIC_INFORMATION info{};
    // Steps from region to region starting at address 0; the query fails past the last address,
    // which ends the walk.
    for (auto at = static_cast<const char*>(nullptr);
         VirtualQueryEx(process, at, &info, sizeof info) == sizeof info;
         at = static_cast<const char*>(info.BaseAddress) + info.RegionSize) {
        walked = true;
        // A region of size 0 would not move the address on, and the loop would never end.
        if (info.RegionSize == 0) break;
        if (info.State != MEM_COMMIT || (info.Protect & (PAGE_NOACCESS | PAGE_GUARD)) ||
            info.Protect == 0)
            continue;
        region.resize(info.RegionSize);
        SIZE_T read = 0;
        if (!ReadProcessMemory(process, info.BaseAddress, region.data(), region.size(), &read)) {
            // Part of the region may have gone meanwhile: what can still be read, page by page.
            read = 0;
            const SIZE_T page = 4096;
            for (SIZE_T offset = 0; offset < region.size(); offset += page) {
                SIZE_T got = 0;
                // The buffer is reused between regions, so a page that cannot be read is zeroed;
                // otherwise bytes left from an earlier region could be counted again.
                if (!ReadProcessMemory(process, static_cast<const char*>(info.BaseAddress) + offset,
                                       region.data() + offset, page, &got))
                    std::memset(region.data() + offset, 0, page);
            }
            read = region.size();
        }
        for (size_t i = 0; i < needles.size(); ++i) {
            const std::string& needle = needles[i];
            if (needle.empty() || needle.size() > read) continue;
            const char* end = region.data() + read;
            for (const char* p = region.data();
                 (p = static_cast<const char*>(
                      std::memchr(p, needle[0], static_cast<size_t>(end - p)))) != nullptr;
                 ++p) {
                // Every later position has even less room, so the search for this needle ends
                // here. After a match the scan moves on by one byte, so overlapping ones count:
                // "aa" occurs twice in "aaa".
                if (static_cast<size_t>(end - p) < needle.size()) break;
                if (std::memcmp(p, needle.data(), needle.size()) == 0) ++counts[i];
            }
        }
    }
    return walked;
}

// Suspensions add up per thread, so each call with true needs one with false before the threads
// run again. Returns true if at least one thread was changed.
bool suspendthreads(DWORD processid, bool suspend) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    bool any = false;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        // The snapshot lists the threads of the whole system, whatever process id it is given.
        if (entry.th32OwnerProcessID != processid) continue;
        HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
        if (!thread) continue;
        DWORD previous = suspend ? SuspendThread(thread) : ResumeThread(thread);
        // The calls return the previous suspend count, so 0 is a success and only -1 means
        // failure.
        if (previous != static_cast<DWORD>(-1)) any = true;
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return any;
}

// Returns the id of the first child the snapshot lists, or 0 when the time runs out. It takes a
// new snapshot each round, because one does not change after it is made.
DWORD waitchild(DWORD parentid, DWORD timeout) {
    DWORD begin = GetTickCount();
    for (;;) {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot != INVALID_HANDLE_VALUE) {
            PROCESSENTRY32 entry{};
            entry.dwSize = sizeof entry;
            DWORD found = 0;
            for (BOOL more = Process32First(snapshot, &entry); more && !found;
                 more = Process32Next(snapshot, &entry))
                if (entry.th32ParentProcessID == parentid && entry.th32ProcessID != parentid)
                    found = entry.th32ProcessID;
            CloseHandle(snapshot);
            if (found) return found;
        }
        if (GetTickCount() - begin > timeout) return 0;
    }
}

}  // namespace driver
