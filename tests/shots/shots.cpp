// Drives a real Hushpad.exe through the scenes of the documentation pictures and hands each
// scene to scripts/screenshots.sh, which photographs the screen. The windows are found and
// worked with the test driver (tests/driver), as the tests do.
//
// Usage: shots.exe WORKDIR HUSHPAD CARRIER [en], all Windows paths. WORKDIR receives the log and
// the hand-over files: for each scene the driver writes NAME.rect ("left top right bottom",
// desktop pixels to keep) and waits for the script to answer with NAME.done. The run ends with a
// file "finished" holding "ok" or the reason it stopped. With "en" the program runs on an English
// Windows: an English note, the English captions, the scenes named NAME-en, and no About or font
// scene (ASCII paths only: the driver's A calls speak code page 1252 there).
#include <windows.h>
#include <tlhelp32.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver.h"
#include "resource.h"
#include "uitest.h"
#include "version.h"

namespace {

using driver::kwait;
using uitest::keditorclass;
using uitest::kfilenamefield;
using uitest::kfindfield;
using uitest::kmainclass;

constexpr DWORD kpoll = 50;
// The script may need a while to photograph and crop.
constexpr DWORD kshotwait = 60000;
constexpr int kfontname = 0x470;  // the face list of the font dialog

// The note the pictures show: a few lines of everyday Traditional Chinese with a word that
// recurs, so Find has a match to select that is not at the very start.
const char* const notetext = "週末待辦事項\r\n"
                             "一、星期六上午十點到郵局寄包裹給阿姨。\r\n"
                             "二、繳交水電費，期限是本月二十五日。\r\n"
                             "三、讀書會：下週三晚上七點，帶《紅樓夢》第五回的筆記。\r\n"
                             "四、銀行保險箱的號碼記在家裡的舊日曆背面。\r\n"
                             "五、提醒自己：每個月把筆記備份到隨身碟。\r\n";
const char* const findword = "筆記";
// The same note for the English window.
const char* const englishnote = "Weekend to-do list\r\n"
                                "1. Saturday 10 am: post the parcel to Aunt May.\r\n"
                                "2. Pay the water and power bills by the 25th.\r\n"
                                "3. Reading group next Wednesday at 7 pm: bring my notes on chapter 5.\r\n"
                                "4. The safe-deposit box number is on the back of the old calendar.\r\n"
                                "5. Reminder: copy these notes to the USB stick every month.\r\n";
const char* const englishfindword = "notes";
bool english = false;
// Typed into the open note before its picture, so the title shows the mark of unsaved changes.
const wchar_t* const unsavedline = L"六、週日下午整理書桌。";
const wchar_t* const englishunsavedline = L"6. Sunday afternoon: tidy the desk.";
// What a user might type into a new document before trying another font.
const char* const fonttext = "Hushpad 加密記事本\r\n"
                             "用密碼保護的筆記，存放在程式檔本身之中。\r\n"
                             "The quick brown fox jumps over the lazy dog. 0123456789";
const char* const passphrase = "moon-river-1961";

std::string workdir;
FILE* logfile = nullptr;

void logline(const char* format, ...) {
    if (!logfile) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(logfile, format, args);
    va_end(args);
    std::fputc('\n', logfile);
    std::fflush(logfile);
}

// A visible top-level window of the given class, caption (null: any) and process (0: any),
// holding control id (0: no condition).
HWND waitwindow(const char* classname, const char* caption, DWORD processid, int control,
                DWORD timeout = kwait) {
    driver::WindowQuery query;
    query.classname = classname;
    query.caption = caption;
    query.processid = processid;
    query.control = control;
    return driver::waitwindow(query, timeout);
}

// ASCII text typed on the keyboard, into whichever control has the focus.
void typetext(const char* text) {
    for (const char* c = text; *c; ++c) {
        SHORT key = VkKeyScanA(*c);
        if (HIBYTE(key) & 1)
            driver::sendkeys(LOBYTE(key), {VK_SHIFT});
        else
            driver::sendkeys(LOBYTE(key));
    }
}

// The pointer moved to a desktop point, as the mouse would move it: the window below gets
// WM_MOUSEMOVE.
void movepointer(POINT point) {
    SetCursorPos(point.x, point.y);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(point.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 32;
    input.mi.dy = MulDiv(point.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 32;
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof input);
}

void clickpointer() {
    INPUT inputs[2]{};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, inputs, sizeof(INPUT));
}

// A point a little inside the text of a link, where the pointer rests on it.
POINT onlink(HWND link, int nudge = 0) {
    RECT rect{};
    GetWindowRect(link, &rect);
    return POINT{rect.left + 20 + nudge, (rect.top + rect.bottom) / 2};
}

// A link holds the mouse capture while the pointer rests on it.
HWND captureof(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndCapture;
}

// Ends the processes parent started, such as the browser a link asked the shell for.
void endchildren(DWORD parent) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        if (entry.th32ParentProcessID != parent) continue;
        if (HANDLE child = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID)) {
            logline("ending %s, started by the program", entry.szExeFile);
            TerminateProcess(child, 1);
            CloseHandle(child);
        }
    }
    CloseHandle(snapshot);
}

RECT windowrect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

RECT unite(RECT a, RECT b) {
    RECT out{};
    UnionRect(&out, &a, &b);
    return out;
}

// Hands one scene to the script: the part of the desktop to keep, with a margin of desktop
// around it, then waits until the picture is taken.
bool photograph(const char* name, RECT keep) {
    constexpr int margin = 12;
    RECT desktop = windowrect(GetDesktopWindow());
    InflateRect(&keep, margin, margin);
    RECT clipped{};
    IntersectRect(&clipped, &keep, &desktop);
    // Let the last paints reach the screen before the picture is taken.
    Sleep(400);
    char line[128];
    std::snprintf(line, sizeof line, "%ld %ld %ld %ld\n", clipped.left, clipped.top, clipped.right,
                  clipped.bottom);
    std::string base = workdir + name + (english ? "-en" : "");
    if (!driver::writefile(base + ".rect.part", line) ||
        !MoveFileA((base + ".rect.part").c_str(), (base + ".rect").c_str()))
        return false;
    logline("scene %s%s: %.*s", name, english ? "-en" : "", static_cast<int>(std::strlen(line)) - 1, line);
    DWORD begin = GetTickCount();
    while (!driver::fileexists(base + ".done")) {
        if (GetTickCount() - begin >= kshotwait) return false;
        Sleep(kpoll);
    }
    return true;
}

// Waits for the end of a program the scenes started.
bool ended(driver::Process& program) {
    DWORD code = 0;
    return program.wait(kwait, code);
}

// Waits for the main window of processid (0: any) to carry a title starting with prefix.
HWND waitmainwindow(DWORD processid, const std::string& titleprefix) {
    driver::WindowQuery query;
    query.classname = kmainclass;
    query.captionprefix = titleprefix.c_str();
    query.processid = processid;
    HWND main = driver::waitwindow(query);
    return main && driver::settle(main) ? main : nullptr;
}

// Writes the note into a fresh copy of the program and saves it as a carrier, the way a user
// would: text into the editor, Save As, a file name, the new passphrase twice.
const char* makecarrier(const std::string& hushpad, const std::string& carrier) {
    driver::Process program;
    if (!program.start(driver::quote(hushpad))) return "Hushpad.exe would not start";
    HWND main = waitmainwindow(program.id(), "Hushpad");
    if (!main) return "no main window for the new note";
    // A roomier window than the default, so the note's lines fit; the carrier keeps the size.
    SetWindowPos(main, nullptr, 0, 0, 620, 360, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    HWND editor = FindWindowExA(main, nullptr, keditorclass, nullptr);
    if (!editor) return "no editor in the main window";
    // DBCS characters typed as WM_CHAR byte pairs arrive garbled under Wine, so the text goes in
    // as one replacement of the selection, as a paste would put it.
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutA(editor, EM_REPLACESEL, TRUE,
                             reinterpret_cast<LPARAM>(english ? englishnote : notetext),
                             SMTO_ABORTIFHUNG, 10000, &ignored))
        return "the editor did not take the text";

    PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDM_SAVEAS, 0), 0);
    HWND save = waitwindow("#32770", nullptr, program.id(), kfilenamefield);
    if (!save || !driver::setitemtext(save, kfilenamefield, carrier) || !driver::click(save, IDOK))
        return "no Save As dialog";
    HWND ask = waitwindow("#32770", english ? "Hushpad: Enter Passphrase" : "Hushpad: 輸入密碼",
                          program.id(), IDC_PASSPHRASE2);
    if (!ask || !driver::setitemtext(ask, IDC_PASSPHRASE1, passphrase) ||
        !driver::setitemtext(ask, IDC_PASSPHRASE2, passphrase))
        return "no new-passphrase dialog";
    // The strength line under the fields follows the first entry as it is set.
    if (!photograph("newpassphrase", windowrect(ask)))
        return "no picture of the new-passphrase dialog";
    if (!driver::click(ask, IDC_PASSOK)) return "no OK button in the new-passphrase dialog";
    if (!driver::waitgone(ask)) return "the new-passphrase dialog stayed open";
    if (!waitmainwindow(program.id(), std::string("Hushpad version " HUSHPAD_VERSION ": ") + carrier))
        return "the title never showed the new carrier";
    PostMessageA(main, WM_CLOSE, 0, 0);
    if (!ended(program)) return "the new note's window did not close";
    return driver::fileexists(carrier) ? nullptr : "the carrier was not written";
}

// Closes whatever popup menus are open.
void closemenus() {
    for (int i = 0; i < 4; ++i) {
        HWND menu = waitwindow("#32768", nullptr, 0, 0, 300);
        if (!menu) break;
        driver::sendkeys(VK_ESCAPE);
        driver::waitgone(menu, 3000);
    }
    // The menu bar may still be in its keyboard mode; one more Escape leaves it.
    driver::sendkeys(VK_ESCAPE);
}

// The About box with one link visited and the pointer on the other.
const char* aboutscene(HWND main, DWORD processid) {
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDM_ABOUT, 0), 0);
    HWND about = waitwindow("#32770", nullptr, processid, IDC_LINKISSUES);
    if (!about) return "the Help menu's About opened no box";
    driver::settle(about);
    HWND site = GetDlgItem(about, IDC_LINKSITE);
    HWND issues = GetDlgItem(about, IDC_LINKISSUES);

    // The click asks the shell for a browser; whether one starts does not matter here, only
    // that the link now counts as visited.
    movepointer(onlink(issues));
    driver::settle(about);
    clickpointer();
    driver::settle(about);
    Sleep(1000);
    driver::settle(about);
    endchildren(processid);

    // Leaving the visited link repaints it purple; the next moves land on the first link, which
    // underlines itself while the pointer rests on it.
    DWORD begin = GetTickCount();
    for (int nudge = 0; captureof(site) != site; nudge ^= 1) {
        if (GetTickCount() - begin >= kwait) return "the first link did not take the pointer";
        movepointer(onlink(site, nudge));
        driver::settle(about);
        Sleep(200);
    }
    driver::settle(about);
    if (!photograph("about", windowrect(about))) return "no picture of the About box";

    // Off the link before the box goes, so its capture ends.
    RECT rect = windowrect(about);
    movepointer(POINT{rect.right + 40, rect.bottom + 40});
    driver::click(about, IDOK);
    return driver::waitgone(about) ? nullptr : "the About box stayed open";
}

// The font dialog over a window with a little text in the program's own font.
const char* fontscene(HWND main, DWORD processid) {
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDM_CHOOSEFONT, 0), 0);
    HWND font = waitwindow("#32770", nullptr, processid, kfontname);
    if (!font) return "the Edit menu's font command opened no dialog";
    // Below the typed lines, as a user would drag it, so the text stays in view.
    RECT mainrect = windowrect(main);
    SetWindowPos(font, nullptr, mainrect.left + 20, mainrect.top + 110, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    driver::settle(font);
    driver::settle(main);
    if (!photograph("font", unite(mainrect, windowrect(font))))
        return "no picture of the font dialog";
    // Cancelled, so the run leaves no font behind.
    driver::click(font, IDCANCEL);
    return driver::waitgone(font) ? nullptr : "the font dialog stayed open";
}

// A fresh copy holding no note, with a line or two typed in: About and the font dialog.
const char* newdocument(const std::string& hushpad) {
    driver::Process program;
    if (!program.start(driver::quote(hushpad))) return "Hushpad.exe would not start again";
    HWND main = waitmainwindow(program.id(), "Hushpad version " HUSHPAD_VERSION ": <新文件>");
    if (!main) return "no main window for a new document";
    SetWindowPos(main, nullptr, 0, 0, 620, 420, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!driver::tofront(main)) return "the new document did not come to the front";
    HWND editor = FindWindowExA(main, nullptr, keditorclass, nullptr);
    DWORD_PTR ignored = 0;
    if (!editor ||
        !SendMessageTimeoutA(editor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(fonttext),
                             SMTO_ABORTIFHUNG, 10000, &ignored))
        return "the new document's editor did not take the text";
    driver::settle(main);

    if (const char* failure = aboutscene(main, program.id())) return failure;
    if (const char* failure = fontscene(main, program.id())) return failure;

    // Nothing to keep: marked unchanged, it closes without asking to save.
    SendMessageTimeoutA(editor, EM_SETMODIFY, FALSE, 0, SMTO_ABORTIFHUNG, 10000, &ignored);
    PostMessageA(main, WM_CLOSE, 0, 0);
    return ended(program) ? nullptr : "the new document's window did not close";
}

const char* run(const std::string& hushpad, const std::string& carrier) {
    std::string folder = carrier.substr(0, carrier.find_last_of('\\'));
    CreateDirectoryA(folder.c_str(), nullptr);
    DeleteFileA(carrier.c_str());
    if (const char* failure = makecarrier(hushpad, carrier)) return failure;
    logline("carrier written");

    // Opening the carrier: it hands over to a temporary copy, which asks for the passphrase.
    driver::Process opener;
    if (!opener.start(driver::quote(carrier))) return "the carrier would not start";
    HWND ask = waitwindow("#32770",
                          english ? "Hushpad: Please Enter the Passphrase" : "Hushpad: 請輸入密碼", 0,
                          IDC_PASSPHRASE1);
    if (!ask) return "no passphrase dialog for the carrier";
    DWORD copy = driver::windowprocess(ask);
    // Typed, not set: Wine draws the dialog's caption as inactive until it has had input.
    if (!driver::tofront(ask)) return "the passphrase dialog did not come to the front";
    typetext(passphrase);
    DWORD begin = GetTickCount();
    while (driver::itemtext(ask, IDC_PASSPHRASE1).size() != std::strlen(passphrase)) {
        if (GetTickCount() - begin >= kwait) return "the passphrase never arrived in its entry";
        Sleep(kpoll);
    }
    driver::settle(ask);
    if (!photograph("passphrase", windowrect(ask))) return "no picture of the passphrase dialog";
    if (!driver::click(ask, IDC_PASSOK)) return "no OK button in the passphrase dialog";

    HWND main = waitmainwindow(copy, std::string("Hushpad version " HUSHPAD_VERSION ": ") + carrier);
    if (!main) return "the opened note's window never showed the carrier";
    if (!driver::tofront(main)) return "the note's window did not come to the front";
    HWND editor = FindWindowExA(main, nullptr, keditorclass, nullptr);
    if (!editor) return "no editor in the note's window";
    driver::settle(main);

    driver::sendkeys('F', {VK_MENU});
    HWND menu = waitwindow("#32768", nullptr, copy, 0);
    if (!menu) return "Alt+F opened no menu";
    driver::settle(main);
    if (!photograph("filemenu", unite(windowrect(main), windowrect(menu))))
        return "no picture of the File menu";
    closemenus();
    if (!driver::waitgone(menu)) return "the File menu stayed open";
    driver::settle(main);

    driver::sendkeys('V', {VK_MENU});
    menu = waitwindow("#32768", nullptr, copy, 0);
    if (!menu) return "Alt+V opened no menu";
    driver::settle(main);
    if (!photograph("viewmenu", unite(windowrect(main), windowrect(menu))))
        return "no picture of the View menu";
    closemenus();
    if (!driver::waitgone(menu)) return "the View menu stayed open";
    driver::settle(main);
    // A line typed at the end and not yet saved: the title carries the mark of it.
    if (!driver::tofront(main)) return "the note's window lost the front";
    driver::sendkeys(VK_END, {VK_CONTROL});
    driver::typetext(english ? englishunsavedline : unsavedline);
    std::string marked = std::string("*Hushpad version " HUSHPAD_VERSION ": ") + carrier;
    if (!waitmainwindow(copy, marked)) return "the typed line left no mark in the title";
    // The typed line selected back to its start: the status bar shows the caret's end of the
    // selection and how many characters it holds (it follows a moment after the keys).
    driver::sendkeys(VK_HOME, {VK_SHIFT});
    driver::settle(main);
    Sleep(200);
    // Only now: until the window has had keyboard input, Wine draws its caption as inactive.
    if (!photograph("main", windowrect(main))) return "no picture of the main window";

    if (!driver::tofront(main)) return "the note's window lost the front";
    // Back to the top, where the search starts downwards.
    driver::sendkeys(VK_HOME, {VK_CONTROL});
    driver::sendkeys('F', {VK_CONTROL});
    HWND find = waitwindow("#32770", nullptr, copy, kfindfield);
    if (!find) return "Ctrl+F opened no Find dialog";
    // Out of the way of the lines that hold the matches, as a user would drag it.
    RECT mainrect = windowrect(main);
    RECT findrect = windowrect(find);
    int width = findrect.right - findrect.left;
    int height = findrect.bottom - findrect.top;
    SetWindowPos(find, nullptr, mainrect.right - width + 40, mainrect.bottom - height + 50, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    if (!driver::setitemtext(find, kfindfield, english ? englishfindword : findword) ||
        !driver::click(find, IDOK))
        return "the Find dialog took no search";
    begin = GetTickCount();
    for (;;) {
        DWORD_PTR selection = 0;
        SendMessageTimeoutA(editor, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 10000, &selection);
        if (LOWORD(selection) != HIWORD(selection)) break;
        if (GetTickCount() - begin >= kwait) return "Find Next selected nothing";
        Sleep(kpoll);
    }
    driver::settle(main);
    if (!photograph("find", unite(windowrect(main), windowrect(find))))
        return "no picture of the Find dialog";

    PostMessageA(find, WM_CLOSE, 0, 0);
    driver::waitgone(find);
    // The typed line is not kept: marked unchanged, the window closes without asking.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(editor, EM_SETMODIFY, FALSE, 0, SMTO_ABORTIFHUNG, 10000, &ignored);
    PostMessageA(main, WM_CLOSE, 0, 0);
    if (!driver::waitgone(main)) return "the note's window did not close";
    // The copy hands back to the carrier, which erases the copy and ends.
    if (!ended(opener)) return "the carrier did not end after its note was closed";
    return english ? nullptr : newdocument(hushpad);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && !(argc == 5 && std::strcmp(argv[4], "en") == 0)) return 2;
    english = argc == 5;
    workdir = argv[1];
    if (workdir.empty() || workdir.back() != '\\') workdir += '\\';
    logfile = std::fopen((workdir + "shots.log").c_str(), "w");
    const char* failure = run(argv[2], argv[3]);
    logline("%s", failure ? failure : "ok");
    driver::writefile(workdir + "finished", failure ? failure : "ok");
    if (logfile) std::fclose(logfile);
    return failure ? 1 : 0;
}
