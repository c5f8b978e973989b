// The test driver: starts Hushpad processes and works their windows and dialogs the way a user
// would, from another process or from a second thread of the test program, under Wine.
//
// Everything here polls with a timeout instead of sleeping a fixed time, because the machines
// that run the tests are shared and slow in bursts. Timeouts are in milliseconds; kwait is the
// generous default for "until a window appears or goes".
#pragma once

#include <windows.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace driver {

constexpr DWORD kwait = 20000;

// --- Environment and files ---------------------------------------------------------------

// The value of an environment variable; empty when unset.
std::string env(const char* name);
// A Linux path "/x/y" as Wine shows it to Windows programs, "Z:\x\y". A path that does not
// start with '/' is returned with its slashes turned into backslashes.
std::string windowspath(const std::string& linuxpath);
// Windows path of the Hushpad.exe under test (from HUSHPAD_EXE); empty when unset.
std::string hushpadexe();
// An empty folder HUSHPAD_BUILD/testdata/<name> (anything left there by an earlier run is
// removed first). Returns its Windows path with a trailing backslash; empty on failure.
std::string freshfolder(const std::string& name);
// Removes a folder (named in the ANSI code page) and everything in it, whatever the names inside
// (read-only attributes are cleared first).
bool removetree(const std::string& folder);
// Whole file into out; false when it cannot be opened or read.
bool readfile(const std::string& path, std::string& out);
// Creates or truncates path and writes bytes; false on any failure.
bool writefile(const std::string& path, const std::string& bytes);
bool fileexists(const std::string& path);
// How many names in folder match pattern, e.g. "Hushpad-*.exe" ("." and ".." never count).
int countfiles(const std::string& folder, const char* pattern);

// --- Processes -----------------------------------------------------------------------------

// A started or attached process. The destructor kills it if it is still running, so a failed
// assertion never leaves a stray Hushpad behind to disturb the next test.
class Process {
public:
    Process() = default;
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // CreateProcessA with commandline exactly as given (quote the program path yourself, or use
    // quote()). The working folder is the test's own. False when the process cannot be made.
    bool start(const std::string& commandline);
    // The same through CreateProcessW, for paths the ANSI code page cannot spell.
    bool start(const std::wstring& commandline);
    // Opens an existing process (for instance the owner of a window, see windowprocess) so it
    // can be waited for and killed. False when it cannot be opened.
    bool attach(DWORD processid);

    // Waits up to timeout for the end; true and the full 32-bit exit code in code when it ended.
    bool wait(DWORD timeout, DWORD& code);
    bool running() const;
    // Ends the process with exit code 1 if it still runs and waits for it.
    void kill();

    HANDLE handle() const { return process; }
    DWORD id() const { return processid; }

private:
    HANDLE process = nullptr;
    DWORD processid = 0;
};

// text in double quotes, for building command lines.
std::string quote(const std::string& text);

// Starts commandline and waits up to timeout for its end; the full exit code, or 0xDEADBEEF when
// it could not be started or did not end in time (then it is killed).
DWORD runandwait(const std::string& commandline, DWORD timeout = kwait);

// --- Finding windows -----------------------------------------------------------------------

// What a top-level window must match. Null or 0 fields match anything. caption is compared in
// full, byte for byte (CP950 for Chinese text); captionprefix only at the start.
struct WindowQuery {
    const char* classname = nullptr;
    const char* caption = nullptr;
    const char* captionprefix = nullptr;
    DWORD processid = 0;
    HWND except = nullptr;  // skip this one (for instance a box that is still closing)
    int control = 0;        // holds a control with this ID (0: any), to tell dialogs apart
    // The caption in UTF-16, compared in full: under another ANSI code page than the text's the
    // A form cannot read it.
    const wchar_t* widecaption = nullptr;
};

// The first visible top-level window matching query, or null. Hidden windows never match: a
// dialog is hidden until WM_INITDIALOG has run, and text set before then would be overwritten.
HWND findwindow(const WindowQuery& query);
// Polls findwindow until a match or timeout; null on timeout.
HWND waitwindow(const WindowQuery& query, DWORD timeout = kwait);
// A visible dialog (#32770) with the given caption (null: any) of the process (0: any).
HWND waitdialog(const char* caption, DWORD processid = 0, DWORD timeout = kwait);
// A visible message box of the process: a dialog holding a static with ID 0xFFFF and no edit
// control (labels of ordinary dialogs have that ID too; the About box also fits, so wait for it
// by caption instead).
HWND waitmessagebox(DWORD processid = 0, DWORD timeout = kwait);
// True when window no longer exists (or is hidden) within timeout.
bool waitgone(HWND window, DWORD timeout = kwait);
// Owner process of window; 0 for none.
DWORD windowprocess(HWND window);
// Full path of the program a process runs (for instance to tell a temporary copy from the
// carrier that started it); empty when the process cannot be asked.
std::string imagepath(DWORD processid);

// --- Working windows -----------------------------------------------------------------------

// WM_GETTEXT, which Windows and Wine copy across processes (GetWindowTextA does not for another
// process's controls). Returns the bytes as they are (CP950).
std::string text(HWND window);
// The text of control id in dialog.
std::string itemtext(HWND dialog, int id);
// The text of a message box (its static 0xFFFF).
std::string messagetext(HWND box);
// WM_SETTEXT on control id of dialog; false when the control does not exist or refuses.
bool setitemtext(HWND dialog, int id, const std::string& value);
// Posts BM_CLICK to button id of dialog. Posted, not sent: a click that opens a modal box would
// otherwise block the driver until that box closes. False when there is no such control.
bool click(HWND dialog, int id);
// Posts WM_COMMAND(id, BN_CLICKED) to window, as a menu, accelerator or button would.
bool command(HWND window, int id);
// Posts a key press (WM_KEYDOWN then WM_KEYUP) to window, e.g. a dialog's edit; IsDialogMessage
// in the owner's loop turns Enter and Escape into the dialog's commands.
bool key(HWND window, UINT virtualkey);
// Posts WM_CLOSE, as the close box does.
bool close(HWND window);

// Waits for a message box of the process, reads its text into textout, presses button (IDOK by
// default) and waits until the box is gone. False when no box came within timeout.
bool answermessagebox(DWORD processid, std::string& textout, int button = IDOK,
                      DWORD timeout = kwait);

// --- Working windows in UTF-16 ---------------------------------------------------------------
// The A forms above read and write in the ANSI code page, so a character outside it comes back as
// '?' and, under another code page than the text's, as mojibake. These read what the window holds.

// WM_GETTEXT through SendMessageTimeoutW. Wine may answer WM_GETTEXTLENGTH of a rich-edit control
// with too small a count across processes, so the buffer grows while the text does not fit.
std::wstring widetext(HWND window);
// A top-level window's caption (GetWindowTextW: the caption is kept by the system side).
std::wstring widecaption(HWND window);
std::wstring itemwidetext(HWND dialog, int id);
// The text of a message box (its static 0xFFFF).
std::wstring messagewidetext(HWND box);
// WM_SETTEXT through SendMessageTimeoutW; false when the control does not exist or refuses.
bool setitemwidetext(HWND dialog, int id, const std::wstring& value);

// --- Keyboard and focus --------------------------------------------------------------------

// Presses key with modifiers (VK_CONTROL, VK_SHIFT, VK_MENU) through the system's input queue,
// as the keyboard does: to whichever window has the focus, through its accelerators.
void sendkeys(WORD key, std::initializer_list<WORD> modifiers = {});
// Types text into whichever window has the focus as a keyboard with an input method does:
// SendInput with KEYEVENTF_UNICODE, a key down and up for each UTF-16 unit (a character beyond
// U+FFFF is its two surrogates, each pressed on its own). Bring the target to the front first.
void typetext(const std::wstring& text);
// Brings window to the front; false when it is not there within timeout.
bool tofront(HWND window, DWORD timeout = kwait);
// Waits until control has the keyboard focus of its thread (GetGUIThreadInfo); false after
// timeout. Typed keys go to the control that has the focus when they are queued, so a key that
// moves the focus must have been handled before the next text is typed.
bool waitfocus(HWND control, DWORD timeout = kwait);
// Waits until window has handled everything sent to it before; false when it does not answer
// within a minute (a program that has just loaded a long note may not look at its messages
// for seconds, which the system takes for hanging, so it is never given up on earlier).
bool settle(HWND window);

}  // namespace driver

namespace driver {

// --- Memory and threads of another process (what a note leaves behind) ----------------------

// counts[i] := how often needles[i] occurs in the committed, readable memory of process (a
// handle with PROCESS_VM_READ | PROCESS_QUERY_INFORMATION), region by region, overlapping
// occurrences each counted. False when the memory could not be walked at all.
bool countinmemory(HANDLE process, const std::vector<std::string>& needles,
                   std::vector<size_t>& counts);
// Suspends (or resumes) every thread of processid; false when none could be.
bool suspendthreads(DWORD processid, bool suspend);
// The id of a process started by parentid, polled for as fast as the system answers, so that a
// parent about to end can still be caught; 0 after timeout.
DWORD waitchild(DWORD parentid, DWORD timeout = kwait);

}  // namespace driver
