// Helpers shared by the user-interface tests.
#include "uitest.h"

#include <commctrl.h>
#include <richedit.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "../../container/aes.h"
#include "../../container/fileenddata.h"
#include "../../container/plaintext.h"
#include "../../container/sealednote.h"
#include "../../lifecycle/document.h"
#include "../../lifecycle/startup.h"
#include "../../ui/finder.h"
#include "../../ui/mainwindow.h"
#include "../../ui/resource.h"
#include "../common/utf16.h"

namespace uitest {

namespace {

// Milliseconds between two looks in the wait loops. They test their condition before the first
// sleep, so one that already holds costs no delay.
constexpr DWORD kpoll = 20;
// Sends wait this long, and never give up early for a "hung" window: a program that has just
// loaded a long note has not looked at its messages for seconds, which the system takes for
// hanging, although it answers as soon as its loop runs.
constexpr UINT ksend = 60000;

// Goes by way of UTF-16, as Windows converts only between it and a code page. "祕密" in code page
// 950 is 4 bytes, 2 units in between and 6 bytes in UTF-8. Lengths are passed explicitly, so no
// terminator is counted and zeros inside the text survive.
std::string convert(const std::string& text, UINT from, UINT to) {
    // MultiByteToWideChar fails on a length of 0, so empty text is returned before it is asked.
    if (text.empty()) return text;
    int units =
        MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::vector<wchar_t> wide(static_cast<size_t>(units));
    MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
    int bytes = WideCharToMultiByte(to, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(to, 0, wide.data(), units, &out[0], bytes, nullptr, nullptr);
    return out;
}

// A send that fails or times out leaves 0, which the caller cannot tell from a real answer of 0.
LRESULT sendto(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wparam, lparam, SMTO_NORMAL, ksend, &result);
    return static_cast<LRESULT>(result);
}

// A visible dialog of process holding control id (and not control without, when given).
struct DialogSearch {
    // 0 takes a dialog of whatever process.
    DWORD process;
    int id;
    // 0 means that no control rules a dialog out.
    int without;
    HWND found;
};

// Called by EnumWindows for each top-level window: TRUE goes on to the next, FALSE stops, so the
// first match is the one kept in found.
BOOL CALLBACK visitdialog(HWND window, LPARAM context) {
    auto search = reinterpret_cast<DialogSearch*>(context);
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    // "#32770" is the system's class for dialogs, message boxes and the common file dialogs alike,
    // so the controls inside have to tell them apart.
    if (std::strcmp(name, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    if (search->process && driver::windowprocess(window) != search->process) return TRUE;
    if (!GetDlgItem(window, search->id) || (search->without && GetDlgItem(window, search->without)))
        return TRUE;
    search->found = window;
    return FALSE;
}

// A message box: a dialog with the static 0xFFFF but none of the controls of the program's
// other dialogs (the file dialogs carry a 0xFFFF static of their own).
BOOL CALLBACK visitbox(HWND window, LPARAM context) {
    auto search = reinterpret_cast<DialogSearch*>(context);
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    if (search->process && driver::windowprocess(window) != search->process) return TRUE;
    // A box is known by what it lacks, so a new dialog with a 0xFFFF static must have one of its
    // own controls added here, or findbox will take it for a message box.
    if (!GetDlgItem(window, 0xFFFF) || GetDlgItem(window, kfilenamefield) ||
        GetDlgItem(window, kfindfield) || GetDlgItem(window, IDC_PASSPHRASE1))
        return TRUE;
    search->found = window;
    return FALSE;
}

// Until window is destroyed, not merely hidden: a dialog is hidden before its modal loop ends,
// and a message sent in between would still be handled inside that loop.
bool waitdestroyed(HWND window) {
    // Unsigned subtraction keeps the elapsed time right even when the tick count wraps to 0
    // between the two readings.
    DWORD begin = GetTickCount();
    while (IsWindow(window)) {
        if (GetTickCount() - begin > driver::kwait) return false;
        Sleep(kpoll);
    }
    return true;
}

// A single look without waiting; callers that expect a box call it in a loop. The two zeros fill
// fields that visitbox does not read.
HWND findbox(DWORD process) {
    DialogSearch search{process, 0, 0, nullptr};
    EnumWindows(visitbox, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

// Looks once before it checks the time, so even a timeout of 0 finds a dialog that is already up.
// Returns null when the time has run out.
HWND waitdialogwith(DWORD process, int id, int without, DWORD timeout) {
    DWORD begin = GetTickCount();
    for (;;) {
        DialogSearch search{process, id, without, nullptr};
        EnumWindows(visitdialog, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        if (GetTickCount() - begin > timeout) return nullptr;
        Sleep(kpoll);
    }
}

// Wine's ntdll exports wine_get_version and Windows' own does not, so 0 means real Windows. atoi
// stops at the first character that is no digit: "8.0.2" gives 8.
int winemajor() {
    using Version = const char*(CDECL*)();
    auto version = reinterpret_cast<Version>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")));
    return version ? std::atoi(version()) : 0;
}

// A character that the code page does not have becomes a replacement character, so text outside it
// does not survive a trip here and back through utf8.
std::string cp950(const std::string& utf8text) {
    return convert(utf8text, CP_UTF8, 950);
}

std::string utf8(const std::string& cp950text) {
    return convert(cp950text, 950, CP_UTF8);
}

// The program's name is joined straight to the folder, which must therefore end in a separator. An
// empty result means failure; exe is set even then, so callers must test the result and not exe.
std::string preparefolder(const std::string& name, std::string& exe, const char* program) {
    std::string folder = driver::freshfolder(name);
    exe = folder + program;
    if (folder.empty() || !CopyFileA(driver::hushpadexe().c_str(), exe.c_str(), FALSE)) return "";
    return folder;
}

// Asks for both the class and the process, so the main window of another running copy is not
// mistaken for this one.
HWND waitmain(DWORD process, DWORD timeout) {
    driver::WindowQuery query;
    query.classname = kmainclass;
    query.processid = process;
    return driver::waitwindow(query, timeout);
}

HWND editorof(HWND main) {
    // Earlier versions' ANSI editor too, so that a test run against an earlier Hushpad.exe shows
    // the fault it catches instead of stopping at the missing control.
    HWND editor = FindWindowExA(main, nullptr, keditorclass, nullptr);
    return editor ? editor : FindWindowExA(main, nullptr, "RichEdit20A", nullptr);
}

// A title longer than 1023 bytes comes back cut, and a window without one gives an empty string.
std::string title(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The whole title must match, so a mark at the front or a suffix at the end counts as a
// difference.
bool waittitle(HWND window, const std::string& expected) {
    DWORD begin = GetTickCount();
    while (title(window) != expected) {
        if (GetTickCount() - begin > driver::kwait) return false;
        Sleep(kpoll);
    }
    return true;
}

// Size with frame and caption, not the client area. For a window that is gone the rectangle stays
// zero, and so does the size.
SIZE outersize(HWND window) {
    RECT outer{};
    GetWindowRect(window, &outer);
    return SIZE{outer.right - outer.left, outer.bottom - outer.top};
}

// True only when the editor was found. After a failure run may already hold a started process, so
// its fields are not to be relied on.
bool start(Session& run, const std::string& exe, const std::string& arguments) {
    std::string commandline = driver::quote(exe);
    if (!arguments.empty()) commandline += " " + arguments;
    if (!run.process.start(commandline)) return false;
    run.main = waitmain(run.process.id());
    run.editor = run.main ? editorof(run.main) : nullptr;
    return run.editor != nullptr;
}

// The prompt is shown by another process than the one started here: the carrier hands over to a
// copy, and run must follow that copy to its main window.
bool opencarrier(Session& run, const std::string& carrier, const std::string& passphrase) {
    driver::Process handover;
    if (!handover.start(driver::quote(carrier))) return false;
    DWORD copy = 0;
    // The copy's id is not known yet, so process 0 accepts a prompt of any process. No other
    // passphrase prompt may be on the screen at this point, or it would get the answer.
    if (!answerpassphrase(0, passphrase, &copy)) return false;
    if (!run.process.attach(copy)) return false;
    run.main = waitmain(copy);
    run.editor = run.main ? editorof(run.main) : nullptr;
    return run.editor != nullptr;
}

// The path of the program file that run's process was started from. After opencarrier that is the
// copy, not the carrier; tests use it to see the copy deleted.
std::string imagepath(const Session& run) {
    char path[MAX_PATH] = {};
    DWORD size = sizeof path;
    if (!QueryFullProcessImageNameA(run.process.handle(), 0, path, &size)) return "";
    return path;
}

// Sends straight to the editor, so it needs neither the focus nor the foreground. The messages
// skip the program's message loop and with it the accelerators: a shortcut has to go through
// presskey.
void type(HWND editor, const std::string& ascii) {
    for (char c : ascii) {
        if (c == '\n') {
            // The control takes Enter from the key press, as it arrives from the keyboard.
            sendto(editor, WM_KEYDOWN, VK_RETURN, 0x001C0001);
            sendto(editor, WM_CHAR, '\r', 0x001C0001);
            sendto(editor, WM_KEYUP, VK_RETURN, 0xC01C0001);
        } else {
            // Without the cast a byte from 0x80 up would be sign-extended where char is signed,
            // and would arrive as a different character code.
            sendto(editor, WM_CHAR, static_cast<unsigned char>(c), 1);
        }
    }
}

// Replaces the selection, or inserts at the caret when nothing is selected. TRUE lets the change
// be undone.
void insert(HWND editor, const std::string& cp950text) {
    sendto(editor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(cp950text.c_str()));
}

namespace {

// Memory inside another process, given back when done.
class RemoteBlock {
public:
    // Borrows the process handle, which must stay open until the block is destroyed. When the
    // allocation fails address is null, and write and read then return false, so callers need no
    // check of their own.
    RemoteBlock(HANDLE process, size_t size)
        : process(process), address(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE,
                                                   PAGE_READWRITE)) {}
    ~RemoteBlock() {
        // MEM_RELEASE requires a size of 0 and gives back the whole reservation.
        if (address) VirtualFreeEx(process, address, 0, MEM_RELEASE);
    }
    // A copy would free the same remote address a second time.
    RemoteBlock(const RemoteBlock&) = delete;
    RemoteBlock& operator=(const RemoteBlock&) = delete;
    bool write(const void* data, size_t size) {
        return address && WriteProcessMemory(process, address, data, size, nullptr);
    }
    bool read(void* data, size_t size) {
        return address && ReadProcessMemory(process, address, data, size, nullptr);
    }
    HANDLE process;
    void* address;
};

}  // namespace

// Gives the text in code page 950 with CR LF breaks. A failure gives an empty string, just as an
// empty editor does, so a test that expects no text cannot tell the two apart.
std::string editortext(HWND editor) {
    // Asked inside the editor's process, with the question and the answer in memory there:
    // Wine passes the rich-edit messages (WM_USER and up) across processes as they are, so
    // their pointers are read in the editor's process. Not WM_GETTEXT, which Wine carries
    // across itself: Wine 8 answers its ANSI length with 0 and its UTF-16 one too small for
    // double-byte text, and Wine 10 ends the editor's process when the answer is larger than a
    // few megabytes (2 MB came back, 4 MB did not).
    DWORD id = 0;
    GetWindowThreadProcessId(editor, &id);
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id);
    if (!process) return "";
    std::string out;
    {
        // UTF-16 (code page 1200), line breaks as CR LF: what WM_GETTEXT gives.
        GETTEXTLENGTHEX lengthquestion = {GTL_USECRLF | GTL_PRECISE | GTL_NUMCHARS, 1200};
        // Sized for the larger of the two questions, as the same block carries the length question
        // first and the text question after it.
        RemoteBlock question(process, sizeof(GETTEXTEX));
        DWORD_PTR length = 0;
        if (question.write(&lengthquestion, sizeof lengthquestion) &&
            SendMessageTimeoutW(editor, EM_GETTEXTLENGTHEX,
                                reinterpret_cast<WPARAM>(question.address), 0, SMTO_NORMAL, ksend,
                                &length) &&
            length > 0) {
            // One unit more for the terminating zero. "ab", a break and "cd" count as 6 units: the
            // buffer has 7, cb is 14, and copied comes back as 6.
            std::vector<wchar_t> buffer(length + 1, L'\0');
            RemoteBlock answer(process, buffer.size() * sizeof(wchar_t));
            // Zeroed so that its two pointer fields are null: they would be followed in the
            // editor's process, where an address from this one means nothing.
            GETTEXTEX textquestion = {};
            textquestion.cb = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
            textquestion.flags = GT_USECRLF;
            textquestion.codepage = 1200;
            DWORD_PTR copied = 0;
            if (question.write(&textquestion, sizeof textquestion) &&
                SendMessageTimeoutW(
                    editor, EM_GETTEXTEX, reinterpret_cast<WPARAM>(question.address),
                    reinterpret_cast<LPARAM>(answer.address), SMTO_NORMAL, ksend, &copied) &&
                copied > 0 && copied < buffer.size() &&
                answer.read(buffer.data(), copied * sizeof(wchar_t))) {
                int bytes = WideCharToMultiByte(950, 0, buffer.data(), static_cast<int>(copied),
                                                nullptr, 0, nullptr, nullptr);
                out.assign(static_cast<size_t>(bytes), '\0');
                WideCharToMultiByte(950, 0, buffer.data(), static_cast<int>(copied), &out[0], bytes,
                                    nullptr, nullptr);
            }
        }
    }
    // Only after the inner scope has ended: the destructors of both blocks still need this handle.
    CloseHandle(process);
    return out;
}

// The answer packs both positions into 16 bits each: 0x00050002 is start 2, end 5. Use it only for
// positions up to 65535.
void selection(HWND editor, DWORD& start, DWORD& end) {
    auto both = static_cast<DWORD>(sendto(editor, EM_GETSEL, 0, 0));
    start = LOWORD(both);
    end = HIWORD(both);
}

// Keys go to the window in front, not to a given handle, so window is brought there first. The
// call does not wait for their effect; the test has to, with settle or one of the wait functions.
void presskey(HWND window, WORD key, std::initializer_list<WORD> modifiers) {
    driver::tofront(window);
    driver::sendkeys(key, modifiers);
}

// Does not wait for a window of another thread, so a command that opens a modal dialog leaves the
// test free to answer it.
void choose(HWND main, int id) {
    // Queued with the sent messages rather than posted: those are handled first and in order,
    // so a message sent after this one is handled only when the command has run.
    SendNotifyMessageA(main, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void settle(HWND main) {
    driver::settle(main);
}

bool answerfiledialog(DWORD process, const std::string& path) {
    HWND dialog = waitdialogwith(process, kfilenamefield);
    if (!dialog || !driver::setitemtext(dialog, kfilenamefield, path) ||
        !driver::click(dialog, IDOK))
        return false;
    // A name that does not exist yet makes the dialog ask whether to create it.
    DWORD begin = GetTickCount();
    // The dialog stays until its question is answered, so both are handled in one loop. With a
    // name that raises no question the loop just waits for the dialog to go.
    while (IsWindow(dialog)) {
        HWND box = findbox(process);
        // Only a box owned by this dialog gets Yes; another message box of the process is left for
        // the test to see.
        if (box && GetWindow(box, GW_OWNER) == dialog) driver::click(box, IDYES);
        if (GetTickCount() - begin > driver::kwait) return false;
        Sleep(kpoll);
    }
    return true;
}

bool cancelfiledialog(DWORD process) {
    HWND dialog = waitdialogwith(process, kfilenamefield);
    return dialog && driver::click(dialog, IDCANCEL) && waitdestroyed(dialog);
}

// The second field tells this dialog from the prompt that opens a note. Both fields get the same
// text, as the dialog asks for the new passphrase twice.
bool answernewpassphrase(DWORD process, const std::string& passphrase) {
    HWND dialog = waitdialogwith(process, IDC_PASSPHRASE2);
    return dialog && driver::setitemtext(dialog, IDC_PASSPHRASE1, passphrase) &&
           driver::setitemtext(dialog, IDC_PASSPHRASE2, passphrase) &&
           driver::click(dialog, IDC_PASSOK) && waitdestroyed(dialog);
}

// Leaves out dialogs with a second field, so it cannot answer the one that sets a new passphrase.
bool answerpassphrase(DWORD process, const std::string& passphrase, DWORD* owner) {
    HWND dialog = waitdialogwith(process, IDC_PASSPHRASE1, IDC_PASSPHRASE2);
    if (!dialog) return false;
    // Read before OK is pressed: once the window is destroyed its process can no longer be looked
    // up from it.
    if (owner) *owner = driver::windowprocess(dialog);
    return driver::setitemtext(dialog, IDC_PASSPHRASE1, passphrase) &&
           driver::click(dialog, IDC_PASSOK) && waitdestroyed(dialog);
}

// A box with other text is not clicked and stays open. Its text is handed out through seen before
// the comparison, so that a failing test can show what came instead.
bool expectbox(DWORD process, const std::string& expected, int button, std::string* seen) {
    DWORD begin = GetTickCount();
    HWND box = nullptr;
    while (!(box = findbox(process))) {
        if (GetTickCount() - begin > driver::kwait) return false;
        Sleep(kpoll);
    }
    std::string text = driver::messagetext(box);
    if (seen) *seen = text;
    if (text != expected) return false;
    return driver::click(box, button) && waitdestroyed(box);
}

// Tells of this moment only. Let the program settle first, or a box about to open is missed.
bool nobox(DWORD process) {
    return findbox(process) == nullptr;
}

namespace {

// The container takes paths in UTF-8; the A-form paths of the other tests are ASCII in practice.
bool readnotefrom(const std::string& carrier, const std::string& passphrase, Note& note) {
    try {
        FileEndData trailer(carrier, true);
        std::vector<unsigned char> data;
        if (!trailer.found() || !trailer.read(data)) return false;
        SealedNote sealed;
        if (!sealed.parse(data)) return false;
        Plaintext key;
        // The key is made from the passphrase and its terminating zero: "clip" gives 5 bytes.
        // sealbehind and sealinto must count the same way, or the key check fails.
        key.append(passphrase.c_str(), static_cast<uint32_t>(passphrase.size() + 1));
        sealed.setkey(key);
        Plaintext text;
        // The key is checked before the text is taken, so a wrong passphrase gives false. note is
        // filled only after this last test and keeps its old content on failure.
        if (!sealed.checkkey() || !sealed.gettext(text)) return false;
        // An empty text may have no data to point to, so the empty literal stands in for the
        // pointer.
        note.text.assign(text.size() ? reinterpret_cast<const char*>(text.data()) : "",
                         text.size());
        note.flags = sealed.flags();
        note.width = sealed.width();
        note.height = sealed.height();
        return true;
    } catch (const FEDError&) {
        return false;
    }
}

// Seals note behind the program copy at carrier (UTF-8).
bool sealbehind(const std::string& carrier, const std::string& passphrase, const Note& note) {
    SealedNote sealed;
    Plaintext key;
    key.append(passphrase.c_str(), static_cast<uint32_t>(passphrase.size() + 1));
    sealed.setkey(key);
    Plaintext text;
    // Unlike the passphrase, the text goes in without a terminating zero.
    text.append(note.text.data(), static_cast<uint32_t>(note.text.size()));
    sealed.settext(text);
    // Only the read-only and maximized bits are carried over; any other bit in note.flags is
    // dropped.
    sealed.setreadonly(note.flags & SealedNote::flagreadonly);
    sealed.setmaximized(note.flags & SealedNote::flagmaximized);
    sealed.setwindowsize(note.width, note.height);
    std::vector<unsigned char> data;
    sealed.serialize(data);
    try {
        FileEndData trailer(carrier, false);
        return trailer.write(data);
    } catch (const FEDError&) {
        return false;
    }
}

}  // namespace

// Hands the path on unconverted, which fits ASCII only, where the ANSI and UTF-8 forms are the
// same. Other paths need the wide overload.
bool readnote(const std::string& carrier, const std::string& passphrase, Note& note) {
    return readnotefrom(carrier, passphrase, note);
}

// FALSE lets the copy replace an existing file. If sealing fails, the copied program is left
// behind at carrier.
bool makecarrier(const std::string& program, const std::string& carrier,
                 const std::string& passphrase, const Note& note) {
    return CopyFileA(program.c_str(), carrier.c_str(), FALSE) &&
           sealbehind(carrier, passphrase, note);
}

bool readnote(const std::wstring& carrier, const std::string& passphrase, Note& note) {
    return readnotefrom(toutf8(carrier), passphrase, note);
}

bool makecarrier(const std::wstring& program, const std::wstring& carrier,
                 const std::string& passphrase, const Note& note) {
    return CopyFileW(program.c_str(), carrier.c_str(), FALSE) &&
           sealbehind(toutf8(carrier), passphrase, note);
}

// The condition runs at least once and then again every 20 ms, so it must bear being repeated.
bool eventually(const std::function<bool()>& condition) {
    DWORD begin = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - begin > driver::kwait) return false;
        Sleep(20);
    }
    return true;
}

bool waitfilegone(const std::string& path, DWORD timeout) {
    DWORD begin = GetTickCount();
    while (driver::fileexists(path)) {
        if (GetTickCount() - begin > timeout) return false;
        Sleep(kpoll);
    }
    return true;
}

}  // namespace uitest

namespace uitest {

// Runs once per test process, however many windows it makes. The flag has no lock; LocalWindow
// calls this before it starts its thread.
void startupforwindows() {
    static bool done = false;
    if (done) return;
    done = true;
    startup();
    aesbuildtables();
}

// Both strings end at their first zero byte. The zero is counted for the passphrase and not for
// the text.
void sealinto(Document& document, const char* text, const char* passphrase) {
    Plaintext key;
    key.append(passphrase, static_cast<uint32_t>(std::strlen(passphrase) + 1));
    document.note().setkey(key);
    Plaintext plain;
    plain.append(text, static_cast<uint32_t>(std::strlen(text)));
    document.note().settext(plain);
}

LocalWindow::LocalWindow(void (*prepare)(Document&)) : prepare(prepare) {
    startupforwindows();
    // Manual reset: once set, the event stays set.
    ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread = CreateThread(nullptr, 0, run, this, 0, nullptr);
    // Waits for either of the two: a thread that ends before it signals also wakes the
    // constructor, instead of costing the whole timeout.
    HANDLE both[] = {ready, thread};
    WaitForMultipleObjects(2, both, FALSE, driver::kwait);
}

LocalWindow::~LocalWindow() {
    if (main && IsWindow(main)) {
        // With the modified flag cleared the close asks no save question, which would hold the
        // window's thread with nobody there to answer.
        SendMessageA(editor, EM_SETMODIFY, FALSE, 0);
        PostMessageA(main, WM_CLOSE, 0, 0);
    }
    // The thread works on this object, so the destructor waits for it to end before it closes the
    // handles and the members go.
    WaitForSingleObject(thread, driver::kwait);
    CloseHandle(thread);
    CloseHandle(ready);
}

// The window is made here and not in the constructor because its messages arrive in the queue of
// the thread that creates it, which must also run the loop.
DWORD WINAPI LocalWindow::run(void* context) {
    auto self = static_cast<LocalWindow*>(context);
    auto document = std::make_unique<Document>();
    // Before the window takes over the document, so that it opens with whatever prepare put in.
    if (self->prepare) self->prepare(*document);
    MainWindow window(std::move(document), startupstate.selfpath);
    self->main = window.handle();
    self->editor = window.editor();
    // Only after main and editor are set: the constructor returns on this signal and the test
    // reads both at once.
    SetEvent(self->ready);
    // The program's own loop: the find dialog first, then the accelerators.
    HACCEL accelerators =
        LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_ACCELERATORS));
    MSG message;
    // Stops at WM_QUIT, which gives 0, and at an error, which gives -1; a plain test for nonzero
    // would spin on the error.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (Finder::instance().dialogmessage(&message)) continue;
        if (TranslateAcceleratorA(self->main, accelerators, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

// GetMenuState answers -1 for an id the menu does not have, and that has the gray bit set too: a
// missing item counts as grayed.
bool grayed(HMENU popup, UINT id) {
    return (GetMenuState(popup, id, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

HWND waitpopupmenu(DWORD timeout) {
    driver::WindowQuery query;
    query.classname = "#32768";
    return driver::waitwindow(query, timeout);
}

// position counts from 0 and must be at most 3, as it also picks the mnemonic: 2 opens the menu
// under 'v'. The result is null if that popup does not show in time.
HMENU openmenubar(HWND main, int position) {
    static const char mnemonics[] = {'f', 'e', 'v', 'h'};
    HMENU wanted = GetSubMenu(GetMenu(main), position);
    // Posted, because an open menu runs its own message loop and a plain send would not return
    // until it closed.
    PostMessageA(main, WM_SYSCOMMAND, SC_KEYMENU, mnemonics[position]);
    // That menu's own popup, not the first one open: under Wine 10 a submenu that drops down
    // under the resting pointer opens with its menu and lies on top (Wine 8 leaves it closed).
    for (DWORD start = GetTickCount(); GetTickCount() - start < driver::kwait; Sleep(20))
        for (HWND menu = FindWindowExA(nullptr, nullptr, "#32768", nullptr); menu;
             menu = FindWindowExA(nullptr, menu, "#32768", nullptr))
            if (IsWindowVisible(menu) &&
                reinterpret_cast<HMENU>(SendMessageA(menu, MN_GETHMENU, 0, 0)) == wanted)
                return wanted;
    return nullptr;
}

void closemenus(HWND main) {
    HWND menu = nullptr;
    // One Escape closes one level, so an open submenu takes two rounds. The loop ends when no
    // popup is seen for 200 ms.
    while ((menu = waitpopupmenu(200)) != nullptr) {
        PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        driver::waitgone(menu, 2000);
    }
    // The menu bar may still be in its keyboard mode; one more Escape leaves it.
    PostMessageA(main, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    settle(main);
}

}  // namespace uitest

namespace uitest {

// A fixture with its own SetUp must call this one first, since folder and exe are set here. Folder
// names are built from the test's name, so two tests do not share one.
void UiTest::SetUp() {
    // "Suite_Test_Case" from "Instance/Suite" and "Test/Case": short, and unique in a program.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string suite = test->test_suite_name();
    // For a plain suite rfind finds no slash and gives npos; adding 1 wraps to 0, and the whole
    // name is kept. "Roads/TitleMark" becomes "TitleMark".
    std::string name = suite.substr(suite.rfind('/') + 1) + "_" + test->name();
    for (char& c : name)
        if (c == '/') c = '_';
    folder = preparefolder(name, exe);
    // A fatal failure here keeps the test body from running without its folder.
    ASSERT_FALSE(folder.empty());
}

// The carrier is made from the test's own copy of the program. The member carrier is set even when
// this fails.
bool UiTest::makenote(const Note& note, const std::string& passphrase, const std::string& name) {
    carrier = folder + name;
    return makecarrier(exe, carrier, passphrase, note);
}

bool UiTest::opennote(const Note& note, const std::string& passphrase, const std::string& name) {
    return makenote(note, passphrase, name) && opencarrier(run, carrier, passphrase);
}

bool UiTest::startnew(const std::string& arguments) {
    return start(run, exe, arguments);
}

}  // namespace uitest

namespace uitest {

// Closes with OK the message boxes of this very process, so it serves LocalWindow and not a
// started program. Returns their texts in the order they came.
std::vector<std::string> answerboxes(HWND main) {
    std::vector<std::string> texts;
    // One empty look may fall between two boxes, so it takes two in a row to finish; a box in
    // between starts the count again.
    for (int quiet = 0; quiet < 2;) {
        settle(main);
        HWND box = driver::waitmessagebox(GetCurrentProcessId(), 100);
        if (!box) {
            ++quiet;
            continue;
        }
        quiet = 0;
        texts.push_back(driver::messagetext(box));
        driver::click(box, IDOK);
        driver::waitgone(box);
    }
    return texts;
}

}  // namespace uitest

namespace uitest {

HWND statusbarof(HWND main) {
    return FindWindowExA(main, nullptr, "msctls_statusbar32", nullptr);
}

// The result is in the ANSI code page, and is empty both for an empty part and for a failure.
std::string statustext(HWND status, int part) {
    DWORD owner = 0;
    GetWindowThreadProcessId(status, &owner);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE |
                                     PROCESS_QUERY_INFORMATION,
                                 FALSE, owner);
    if (!process) return "";
    // SB_GETTEXT writes into the bar's own process, so the buffer is made there.
    const SIZE_T size = 512;
    void* remote = VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    std::string result;
    if (remote) {
        DWORD_PTR length = 0;
        DWORD_PTR got = 0;
        // SB_GETTEXTA is not told how large the buffer is, so the length is asked first and a text
        // that would not fit with its zero is not fetched. The length is in the low word; the high
        // word holds the drawing style.
        if (SendMessageTimeoutA(status, SB_GETTEXTLENGTHA, static_cast<WPARAM>(part), 0,
                                SMTO_NORMAL, driver::kwait, &length) &&
            LOWORD(length) < size &&
            SendMessageTimeoutA(status, SB_GETTEXTA, static_cast<WPARAM>(part),
                                reinterpret_cast<LPARAM>(remote), SMTO_NORMAL, driver::kwait,
                                &got)) {
            std::vector<char> local(size);
            SIZE_T read = 0;
            if (ReadProcessMemory(process, remote, local.data(), size, &read))
                result.assign(local.data(), LOWORD(got) < read ? LOWORD(got) : 0);
        }
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return result;
}

}  // namespace uitest

namespace uitest {

// Only finds the prompt and leaves it open, for tests that type into it or cancel it themselves.
// Process 0 takes one of any process.
HWND waitprompt(DWORD process, DWORD timeout) {
    return waitdialogwith(process, IDC_PASSPHRASE1, IDC_PASSPHRASE2, timeout);
}

}  // namespace uitest

namespace uitest {

// Reads a setting; storedword, one letter shorter, writes one. missing is returned when the key or
// the value is absent, and also when the value has another type or does not fit in a DWORD.
DWORD storeddword(const wchar_t* name, DWORD missing) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Quorvel\\Hushpad", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return missing;
    DWORD type = 0, value = 0, length = sizeof value;
    LONG status =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &length);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD ? value : missing;
}

// Creates the key if needed and says nothing on failure. The value outlives the test in the user's
// registry, so a test that sets one has to remove it again.
void storedword(const wchar_t* name, DWORD value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Quorvel\\Hushpad", 0, nullptr, 0, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

std::wstring widetitle(HWND window) {
    return driver::widecaption(window);
}

bool waitwidetitle(HWND window, const std::wstring& expected) {
    DWORD begin = GetTickCount();
    while (widetitle(window) != expected) {
        if (GetTickCount() - begin > driver::kwait) return false;
        Sleep(kpoll);
    }
    return true;
}

std::wstring statuswidetext(HWND status, int part) {
    DWORD owner = 0;
    GetWindowThreadProcessId(status, &owner);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE |
                                     PROCESS_QUERY_INFORMATION,
                                 FALSE, owner);
    if (!process) return L"";
    // SB_GETTEXTW writes into the bar's own process, so the buffer is made there.
    const SIZE_T units = 512;
    void* remote =
        VirtualAllocEx(process, nullptr, units * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE);
    std::wstring result;
    if (remote) {
        DWORD_PTR length = 0;
        DWORD_PTR got = 0;
        if (SendMessageTimeoutW(status, SB_GETTEXTLENGTHW, static_cast<WPARAM>(part), 0,
                                SMTO_NORMAL, driver::kwait, &length) &&
            LOWORD(length) < units &&
            SendMessageTimeoutW(status, SB_GETTEXTW, static_cast<WPARAM>(part),
                                reinterpret_cast<LPARAM>(remote), SMTO_NORMAL, driver::kwait,
                                &got)) {
            std::vector<wchar_t> local(units);
            SIZE_T read = 0;
            if (ReadProcessMemory(process, remote, local.data(), units * sizeof(wchar_t), &read) &&
                LOWORD(got) < read / sizeof(wchar_t))
                result.assign(local.data(), LOWORD(got));
        }
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return result;
}

std::wstring editorwidetext(HWND editor) {
    return driver::widetext(editor);
}

// Real keystrokes to the window in front, which pass the accelerators, unlike type. They may not
// have taken effect on return.
void typetext(HWND window, const std::wstring& text) {
    driver::tofront(window);
    driver::typetext(text);
}

// Leaves the loop by break on a timeout, so that seen gets the last text read in either case and
// the final comparison gives the result.
bool waitwidetext(HWND control, const std::wstring& expected, std::wstring* seen) {
    DWORD begin = GetTickCount();
    std::wstring now;
    while ((now = driver::widetext(control)) != expected) {
        if (GetTickCount() - begin > driver::kwait) break;
        Sleep(kpoll);
    }
    if (seen) *seen = now;
    return now == expected;
}

// expectbox for text that code page 950 cannot hold: the same steps, compared in UTF-16.
bool expectwidebox(DWORD process, const std::wstring& expected, int button, std::wstring* seen) {
    DWORD begin = GetTickCount();
    HWND box = nullptr;
    while (!(box = findbox(process))) {
        if (GetTickCount() - begin > driver::kwait) return false;
        Sleep(kpoll);
    }
    std::wstring text = driver::messagewidetext(box);
    if (seen) *seen = text;
    if (text != expected) return false;
    return driver::click(box, button) && waitdestroyed(box);
}

}  // namespace uitest
