// Helpers shared by the user-interface tests: a Hushpad.exe of the test's own, its main window
// found and typed into from the test process, its file and passphrase dialogs answered, and the
// carriers it leaves read back with the container code.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "driver.h"

class Document;
class MainWindow;

namespace uitest {

// The menu bar's, the editor's and the dialogs' fixed names and controls.
constexpr const char* kmainclass = "Hushpad::main";
constexpr const char* keditorclass = "RichEdit20W";
constexpr int kfilenamefield = 0x47C;  // the file name of the open and save dialogs
constexpr int kfindfield = 0x480;      // the text of the Find dialog

// UTF-8 <-> the ANSI code page 950 the program's windows speak. The tests are compiled like the
// program, so a plain literal is already CP950 and u8"" gives UTF-8.
std::string cp950(const std::string& utf8);
std::string utf8(const std::string& cp950);

// A fresh folder for the test (a Windows path ending in a backslash) holding a copy of the
// Hushpad.exe under test named program; the copy's path goes to exe.
std::string preparefolder(const std::string& name, std::string& exe,
                          const char* program = "Hushpad.exe");

// The first visible main window of process (0: any); null after timeout.
HWND waitmain(DWORD process = 0, DWORD timeout = driver::kwait);
HWND editorof(HWND main);
// The window's title as CP950 bytes.
std::string title(HWND window);
// Polls until the title of window is expected (CP950); false after timeout. The title follows
// a save, and the start of a carrier names it, a moment after the window shows.
bool waittitle(HWND window, const std::string& expected);
// Outer size of a window.
SIZE outersize(HWND window);

// A Hushpad session: its process (killed with the object if still running) and its main window.
struct Session {
    driver::Process process;
    HWND main = nullptr;
    HWND editor = nullptr;
    DWORD id() const { return process.id(); }
};
// Starts exe with arguments and waits for its main window. False when no window came.
bool start(Session& run, const std::string& exe, const std::string& arguments = "");
// Starts a carrier, which hands over to a temporary copy of itself; answers the copy's
// passphrase prompt with passphrase and attaches run to the copy and its main window.
bool opencarrier(Session& run, const std::string& carrier, const std::string& passphrase);
// The path of the running program of run (for a temporary copy: where it lies).
std::string imagepath(const Session& run);

// Types ASCII into the editor the way the keyboard does (WM_CHAR, "\n" as Enter), and puts CP950
// text at the caret (EM_REPLACESEL; double-byte characters cannot be typed as two WM_CHARs).
void type(HWND editor, const std::string& ascii);
void insert(HWND editor, const std::string& cp950text);
// The editor's whole text as CP950, line breaks CR LF (as WM_GETTEXT gives it), of an editor in
// this or another process.
std::string editortext(HWND editor);
// The selection, as positions of the control (EM_GETSEL).
void selection(HWND editor, DWORD& start, DWORD& end);

// Brings window to the front and presses key with the given modifiers (VK_CONTROL, VK_SHIFT)
// through the system's input queue, the way the keyboard does, so accelerators apply.
void presskey(HWND window, WORD key, std::initializer_list<WORD> modifiers = {});

// Gives a menu command to the main window without waiting for it (it may open modal dialogs);
// settle afterwards waits until it has run, when it opens none.
void choose(HWND main, int id);
void settle(HWND main);

// A visible dialog of process (0: any) holding control id and, when without is not 0, no control
// without; null after timeout. Tells the common dialogs apart, whose captions vary.
HWND waitdialogwith(DWORD process, int id, int without = 0, DWORD timeout = driver::kwait);

// Answers the open or save dialog of process with path (OK); false when none came.
bool answerfiledialog(DWORD process, const std::string& path);
// Cancels it.
bool cancelfiledialog(DWORD process);
// Answers the new-passphrase dialog (both fields) or the passphrase prompt of process (0: any).
bool answernewpassphrase(DWORD process, const std::string& passphrase);
bool answerpassphrase(DWORD process, const std::string& passphrase, DWORD* owner = nullptr);
// Waits for a message box of process and checks its text (CP950) before pressing button.
// False, with the text it found in seen, when none came or the text differs.
bool expectbox(DWORD process, const std::string& text, int button = IDOK,
               std::string* seen = nullptr);
// True when process shows no message box now.
bool nobox(DWORD process);

// The note of carrier, opened with passphrase: its text (UTF-8) and its header flags and window
// size. False when the file has no readable note or the passphrase does not open it.
struct Note {
    std::string text;
    uint32_t flags = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};
bool readnote(const std::string& carrier, const std::string& passphrase, Note& note);
// Makes carrier: a copy of program with note (text in UTF-8) sealed under passphrase behind it.
bool makecarrier(const std::string& program, const std::string& carrier,
                 const std::string& passphrase, const Note& note);

// Wine's major version (wine_get_version), for a test that depends on Wine; 0 on Windows.
int winemajor();

// Polls condition until it holds; false after the driver's wait.
bool eventually(const std::function<bool()>& condition);

// Polls until path is gone; false after timeout.
bool waitfilegone(const std::string& path, DWORD timeout = driver::kwait);

// A MainWindow of the test process on a user-interface thread of its own, running the program's
// message loop, so the test thread drives it through its windows like another program would and
// can still read its menus (Wine keeps menus private to their process).
class LocalWindow {
public:
    // prepare, when given, fills the document before the window takes it (a note, flags).
    explicit LocalWindow(void (*prepare)(Document&) = nullptr);
    // Closes the window without the save question and waits for the thread.
    ~LocalWindow();
    LocalWindow(const LocalWindow&) = delete;
    LocalWindow& operator=(const LocalWindow&) = delete;

    HWND main = nullptr;
    HWND editor = nullptr;

private:
    static DWORD WINAPI run(void* self);
    void (*prepare)(Document&);
    HANDLE ready = nullptr;
    HANDLE thread = nullptr;
};

// Sets up the process as the program's start-up does (once): rich-edit library, find message,
// cipher tables.
void startupforwindows();

// Seals text (UTF-8) under passphrase into the document's note.
void sealinto(Document& document, const char* text, const char* passphrase);

// Whether item id of popup is grayed.
bool grayed(HMENU popup, UINT id);
// Opens popup position of the main window's menu bar as the keyboard does (Alt and the
// mnemonic), waits for it and returns it; null when it did not open. closemenus closes it.
HMENU openmenubar(HWND main, int position);
void closemenus(HWND main);
// The popup menu window that is open now (class #32768), or null after timeout.
HWND waitpopupmenu(DWORD timeout = driver::kwait);

}  // namespace uitest

namespace uitest {

// The user-interface room's fixture: a fresh folder named after the test holding its own copy of
// Hushpad.exe, and the session the test drives (killed when the test ends if it still runs). A
// test then says only what is particular to it.
class UiTest : public ::testing::Test {
protected:
    // Fails the test before its body runs when the folder cannot be made.
    void SetUp() override;

    // Makes carrier, folder + name: a copy of exe with note sealed under passphrase. False when
    // it cannot be written.
    bool makenote(const Note& note, const std::string& passphrase,
                  const std::string& name = "note.exe");
    // makenote, then opens the carrier in run as a user's double-click does.
    bool opennote(const Note& note, const std::string& passphrase,
                  const std::string& name = "note.exe");
    // Starts exe in run with arguments: a new document unless the arguments say otherwise.
    bool startnew(const std::string& arguments = "");

    std::string folder;  // ends in a backslash
    std::string exe;
    std::string carrier;  // the last one makenote made
    Session run;
};

// The same for a table of cases.
template <class Case>
class UiTestWithParam : public UiTest, public ::testing::WithParamInterface<Case> {};

}  // namespace uitest

namespace uitest {

// Answers every message box of this process with OK until the thread of main is back in its
// loop with none open; returns their texts in order. For a LocalWindow's command that may
// report any number of failures.
std::vector<std::string> answerboxes(HWND main);

}  // namespace uitest

namespace uitest {

// The status bar of main (null when it has none), and the text of its part (CP950; empty when
// it cannot be read), read across processes.
HWND statusbarof(HWND main);
std::string statustext(HWND status, int part);

}  // namespace uitest

namespace uitest {

// The passphrase prompt of process (the entry dialog, not the new-passphrase one), or null when
// none shows within timeout.
HWND waitprompt(DWORD process, DWORD timeout = driver::kwait);

}  // namespace uitest

namespace uitest {

// A REG_DWORD value under the program's settings key as stored, read and written straight in the
// registry as another program would; missing when there is no such value of that type.
DWORD storeddword(const wchar_t* name, DWORD missing = 0xFFFF);
void storedword(const wchar_t* name, DWORD value);

// The same helpers in UTF-16, for texts the ANSI code page of the test cannot hold and for runs
// under other code pages than 950, where the A forms read the program's Chinese as mojibake.

// The window's title.
std::wstring widetitle(HWND window);
// Polls until the title of window is expected; false after timeout.
bool waitwidetitle(HWND window, const std::wstring& expected);
// The text of part of the status bar (SB_GETTEXTW); empty when it cannot be read.
std::wstring statuswidetext(HWND status, int part);
// The editor's whole text (line breaks CR LF).
std::wstring editorwidetext(HWND editor);
// Brings window to the front and types text into its focused control with real keystrokes
// (driver::typetext).
void typetext(HWND window, const std::wstring& text);
// Polls until the text of control is expected; false after timeout, with what it held in seen.
bool waitwidetext(HWND control, const std::wstring& expected, std::wstring* seen = nullptr);
// Waits for a message box of process and checks its text before pressing button. False, with
// the text it found in seen, when none came or the text differs.
bool expectwidebox(DWORD process, const std::wstring& text, int button = IDOK,
                   std::wstring* seen = nullptr);

// readnote and makecarrier for paths in UTF-16 (any folder name, whatever the code page).
bool readnote(const std::wstring& carrier, const std::string& passphrase, Note& note);
bool makecarrier(const std::wstring& program, const std::wstring& carrier,
                 const std::string& passphrase, const Note& note);

}  // namespace uitest
