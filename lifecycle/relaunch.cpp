// The hand-over to a temporary copy, with its check for a window that edits the carrier already,
// and the process start used in both directions.
#include "relaunch.h"

#include <windows.h>

#include <cwchar>
#include <vector>

#include "carrier.h"
#include "handles.h"
#include "leftovers.h"
#include "messages.h"
#include "errorbox.h"
#include "startup.h"
#include "win32/widen.h"

namespace {

// The window class of the program's main window (ui/mainwindow.cpp).
const wchar_t mainclass[] = L"Hushpad::main";
// How long a second start waits for the window of the process its carrier's record names: that
// process may still be starting, or be deciphering a long note between its prompt and its window.
constexpr DWORD windowwait = 60000;
// A record that names nobody this long was left half made by a start that ended at once.
constexpr DWORD unnamedwait = 1000;
constexpr DWORD pollpause = 50;

// Gives process a handle of its own to object, which the system closes when that process ends.
void givehandle(HANDLE object, HANDLE process) {
    HANDLE theirs = nullptr;
    DuplicateHandle(GetCurrentProcess(), object, process, &theirs, 0, FALSE, DUPLICATE_SAME_ACCESS);
}

BOOL WINAPI unmapview(LONG* view) {
    return UnmapViewOfFile(view);
}
using MappedRecord = HandleOwner<NullHandleKind<LONG*, unmapview>>;

// The record of the process whose window edits a carrier: one word, the process id, in a named
// section of the user's session (Local\, so another session or user never sees it). A kernel
// object lives as long as a handle to it, and the copy is given one of its own, so the record
// goes with the copy however the copy ends.
class EditorRecord {
public:
    // Creates the record of carrier, or opens the one that exists (existed then says so). False
    // when the file's identity or the section cannot be had: the hand-over goes on unchecked.
    bool open(const char* carrier);
    bool existed() const { return found; }
    // The process the record names; 0 while its creator has not written itself in yet.
    DWORD owner() const { return static_cast<DWORD>(InterlockedCompareExchange(view.get(), 0, 0)); }
    void setowner(DWORD process) { InterlockedExchange(view.get(), static_cast<LONG>(process)); }
    // Gives process a handle of its own (closed by the system when it ends).
    void giveto(HANDLE process) const { givehandle(section.get(), process); }

private:
    UniqueHandle section;
    MappedRecord view;
    bool found = false;
};

// The identity of the file at path now; false when it cannot be had.
bool identity(const char* path, BY_HANDLE_FILE_INFORMATION& information) {
    // Attributes only, and every kind of sharing: nobody else's use of the file is disturbed.
    UniqueFile file(CreateFileW(WidePath(path).get(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    return file && GetFileInformationByHandle(file.get(), &information);
}

bool EditorRecord::open(const char* carrier) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!identity(carrier, information)) return false;
    wchar_t name[64];
    wsprintfW(name, L"Local\\Hushpad-%08lX-%08lX%08lX", information.dwVolumeSerialNumber,
              information.nFileIndexHigh, information.nFileIndexLow);
    section.reset(
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG), name));
    if (!section) return false;
    found = GetLastError() == ERROR_ALREADY_EXISTS;
    view.reset(
        static_cast<LONG*>(MapViewOfFile(section.get(), FILE_MAP_WRITE, 0, 0, sizeof(LONG))));
    return static_cast<bool>(view);
}

// The visible windows of one process that can stand for its note: the main window, else a
// dialog (the passphrase prompt before the main window exists, or a message box).
struct WindowSearch {
    DWORD process;
    HWND main;
    HWND dialog;
};

BOOL CALLBACK visitwindow(HWND window, LPARAM context) {
    auto search = reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->process || !IsWindowVisible(window)) return TRUE;
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    if (std::wcscmp(name, mainclass) == 0) {
        search->main = window;
        return FALSE;
    }
    if (!search->dialog && std::wcscmp(name, L"#32770") == 0) search->dialog = window;
    return TRUE;
}

bool isrunning(DWORD process) {
    UniqueHandle handle(OpenProcess(SYNCHRONIZE, FALSE, process));
    return handle && WaitForSingleObject(handle.get(), 0) == WAIT_TIMEOUT;
}

// How long a main window may take to say whether it edits a carrier: it answers at once unless
// it is busy (a save of a long note).
constexpr UINT questionwait = 10000;

// Whether main, a Hushpad main window, still edits carrier. No answer counts as yes: two windows
// on one note would be worse than the wait.
bool stilledits(HWND main, const std::string& carrier) {
    std::wstring path = widen(carrier);
    COPYDATASTRUCT question;
    question.dwData = editorquery;
    question.cbData = static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t));
    question.lpData = &path[0];
    DWORD_PTR answer = 1;
    if (!SendMessageTimeoutW(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&question),
                             SMTO_ABORTIFHUNG, questionwait, &answer))
        return true;
    return answer != 0;
}

// Brings the window of the process record names to the front. False when that process is not
// running (or nobody is named), shows no window in time, or its window edits another file: then
// this start hands over itself.
bool bringforward(const EditorRecord& record) {
    DWORD begin = GetTickCount();
    for (;;) {
        DWORD owner = record.owner();
        DWORD waited = GetTickCount() - begin;
        if (owner == 0 ? waited > unnamedwait : !isrunning(owner)) return false;
        WindowSearch search{owner, nullptr, nullptr};
        if (owner) EnumWindows(visitwindow, reinterpret_cast<LPARAM>(&search));
        if (search.main && !stilledits(search.main, startupstate.selfpath)) return false;
        if (search.main || search.dialog) {
            // A modal dialog or box over the main window is the one that takes input.
            HWND front = search.main ? GetLastActivePopup(search.main) : search.dialog;
            if (search.main && IsIconic(search.main)) ShowWindowAsync(search.main, SW_RESTORE);
            // This start is the foreground process (the user just started it), so it may set the
            // foreground, and lets the other process keep it for what it shows next.
            AllowSetForegroundWindow(owner);
            SetForegroundWindow(front);
            return true;
        }
        if (waited > windowwait) return false;
        Sleep(pollpause);
    }
}

// CreateProcessW with the command line runprogram describes; process receives the handle.
bool startprocess(const std::string& executable, const std::string& arguments,
                  UniqueHandle& process, DWORD& id) {
    // CreateProcessW may write into its command line, so it gets a copy of its own.
    std::wstring buffer = widen("\"" + executable + "\" " + arguments);
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, &buffer[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                        &info))
        return false;
    UniqueHandle thread(info.hThread);
    process.reset(info.hProcess);
    id = info.dwProcessId;
    return true;
}

}  // namespace

bool launchtempcopy(uint32_t programsize) {
    const char* self = startupstate.selfpath.c_str();
    EditorRecord record;
    bool recorded = record.open(self);
    if (recorded) {
        if (record.existed() && bringforward(record)) return true;
        // Named at once, so a start right behind this one waits for this one's window instead
        // of making a copy of its own.
        record.setowner(GetCurrentProcessId());
    }
    // What killed runs left: their copies, and the temporaries of saves cut short beside this
    // carrier, which hold its note as it was, under the passphrase it had then.
    removestalecopies();
    removestalesaves(dirpart(startupstate.selfpath));
    // A name still taken (a copy that is running, or one another start has marked for the copy
    // it is making) is not written over: a running copy cannot be, and the user's double-click
    // would fail. The mark comes before the file, so no sweep ever finds the copy unmarked.
    std::string copy;
    UniqueHandle mark;
    for (int attempt = 0; attempt < 64 && !mark; ++attempt) {
        if (!freetempname(startupstate.tempdir, "Hushpad", "exe", copy)) break;
        mark = marktemporary(Leftover::copy, copy.substr(dirpartsize(copy)));
    }
    if (!mark || !copyprefix(self, copy.c_str(), programsize)) {
        if (mark) removefile(copy.c_str());
        showerror(text::copyerror);
        return false;
    }
    UniqueHandle process;
    DWORD id = 0;
    if (!startprocess(copy, quotedswitch("-edit:", self), process, id)) {
        // Ending with 0 here would look like success while the note never opens; the copy holds
        // only the program, so nothing is lost by removing it.
        showerror(text::copynotstarted);
        removefile(copy.c_str());
        return false;
    }
    // The copy carries its own mark from here on, for as long as it runs.
    givehandle(mark.get(), process.get());
    if (recorded) {
        record.setowner(id);
        record.giveto(process.get());
    }
    return true;
}

bool othercarrier(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first, second;
    if (!identity(a.c_str(), first) || !identity(b.c_str(), second)) return false;
    return first.dwVolumeSerialNumber != second.dwVolumeSerialNumber ||
           first.nFileIndexHigh != second.nFileIndexHigh ||
           first.nFileIndexLow != second.nFileIndexLow;
}

void recordeditor(const std::string& carrier) {
    // Kept for the life of the process; the one for the identity before stays with the handle
    // the hand-over gave, where a later start that finds it asks and is told no.
    static EditorRecord kept;
    EditorRecord record;
    if (!record.open(carrier.c_str())) return;
    record.setowner(GetCurrentProcessId());
    kept = std::move(record);
}

bool runprogram(const std::string& executable, const std::string& arguments) {
    // Nobody waits for the other side of the protocol.
    UniqueHandle process;
    DWORD id = 0;
    return startprocess(executable, arguments, process, id);
}

std::string quotedswitch(const char* name, const std::string& path) {
    return name + ("\"" + path + "\"");
}
