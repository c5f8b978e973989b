// Drives a real Hushpad.exe through the scenes of the documentation pictures and hands each
// scene to scripts/screenshots.sh, which photographs the screen.
//
// Usage: shots.exe WORKDIR HUSHPAD CARRIER, all Windows paths. WORKDIR receives the log and the
// hand-over files: for each scene the driver writes NAME.rect ("left top right bottom", desktop
// pixels to keep) and waits for the script to answer with NAME.done. The run ends with a file
// "finished" holding "ok" or the reason it stopped.
//
// Everything polls with generous timeouts, since the machine taking the pictures may be busy.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kwait = 20000;
constexpr DWORD kpoll = 50;
// The script may need a while to photograph and crop.
constexpr DWORD kshotwait = 60000;

// Command ids of Hushpad's menus.
constexpr int kidsaveas = 57604;
constexpr int kidabout = 40007;
constexpr int kidchoosefont = 40059;
// Controls of the common dialogs and of Hushpad's passphrase dialogs.
constexpr int kidfilename = 0x47C;
constexpr int kidfindwhat = 0x480;
constexpr int kidentry = 1001;
constexpr int kidrepeat = 1002;
constexpr int kidconfirm = 3;
constexpr int kidsitelink = 1003;
constexpr int kidissueslink = 1004;
constexpr int kidfontname = 0x470;

// The note the pictures show: a few lines of everyday Traditional Chinese with a word that
// recurs, so Find has a match to select that is not at the very start.
const char* const notetext =
    "週末待辦事項\r\n"
    "一、星期六上午十點到郵局寄包裹給阿姨。\r\n"
    "二、繳交水電費，期限是本月二十五日。\r\n"
    "三、讀書會：下週三晚上七點，帶《紅樓夢》第五回的筆記。\r\n"
    "四、銀行保險箱的號碼記在家裡的舊日曆背面。\r\n"
    "五、提醒自己：每個月把筆記備份到隨身碟。\r\n";
const char* const findword = "筆記";
// What a user might type into a new document before trying another font.
const char* const fonttext =
    "Hushpad 加密記事本\r\n"
    "用密碼保護的筆記，存放在程式檔本身之中。\r\n"
    "The quick brown fox jumps over the lazy dog. 0123456789";
const char* const passphrase = "moon-river-1961";

std::string workdir;
FILE* logfile = nullptr;

void logline(const char* format, ...)
{
    if (!logfile)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(logfile, format, args);
    va_end(args);
    std::fputc('\n', logfile);
    std::fflush(logfile);
}

bool writetext(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

bool exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

DWORD ownerprocess(HWND window)
{
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    return id;
}

std::string classof(HWND window)
{
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string captionof(HWND window)
{
    char caption[1024] = {};
    GetWindowTextA(window, caption, sizeof caption);
    return caption;
}

// A visible top-level window of the given class, caption (null: any) and process (0: any),
// holding control id (0: no condition).
struct Query {
    const char* classname;
    const char* caption;
    DWORD processid;
    int control;
    HWND found;
};

BOOL CALLBACK visit(HWND window, LPARAM context)
{
    Query& query = *reinterpret_cast<Query*>(context);
    if (!IsWindowVisible(window))
        return TRUE;
    if (query.classname && classof(window) != query.classname)
        return TRUE;
    if (query.caption && captionof(window) != query.caption)
        return TRUE;
    if (query.processid && ownerprocess(window) != query.processid)
        return TRUE;
    if (query.control && !GetDlgItem(window, query.control))
        return TRUE;
    query.found = window;
    return FALSE;
}

HWND waitwindow(const char* classname, const char* caption, DWORD processid, int control,
                DWORD timeout = kwait)
{
    DWORD begin = GetTickCount();
    do {
        Query query{classname, caption, processid, control, nullptr};
        EnumWindows(visit, reinterpret_cast<LPARAM>(&query));
        if (query.found)
            return query.found;
        Sleep(kpoll);
    } while (GetTickCount() - begin < timeout);
    return nullptr;
}

bool waitgone(HWND window, DWORD timeout = kwait)
{
    DWORD begin = GetTickCount();
    while (IsWindow(window) && IsWindowVisible(window)) {
        if (GetTickCount() - begin >= timeout)
            return false;
        Sleep(kpoll);
    }
    return true;
}

// Waits until window has handled everything sent to it before; false if it hangs.
bool settle(HWND window)
{
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &ignored) != 0;
}

// WM_SETTEXT, which Wine copies across processes.
bool setitemtext(HWND dialog, int id, const char* text)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return false;
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(item, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text),
                               SMTO_ABORTIFHUNG, 10000, &result) && result;
}

// Posted, not sent: a click that opens a modal box would block the driver.
bool click(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    return item && PostMessageA(item, BM_CLICK, 0, 0);
}

bool waitforeground(HWND window)
{
    SetForegroundWindow(window);
    DWORD begin = GetTickCount();
    while (GetForegroundWindow() != window) {
        if (GetTickCount() - begin >= kwait)
            return false;
        Sleep(kpoll);
        SetForegroundWindow(window);
    }
    return true;
}

// Keys as the keyboard gives them, to whichever window has the focus.
void presskeys(std::initializer_list<WORD> modifiers, WORD key)
{
    std::vector<INPUT> inputs;
    auto add = [&inputs](WORD vk, DWORD flags) {
        INPUT input{};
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
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// ASCII text typed on the keyboard, into whichever control has the focus.
void typetext(const char* text)
{
    for (const char* c = text; *c; ++c) {
        SHORT key = VkKeyScanA(*c);
        if (HIBYTE(key) & 1)
            presskeys({VK_SHIFT}, LOBYTE(key));
        else
            presskeys({}, LOBYTE(key));
    }
}

// The pointer moved to a desktop point, as the mouse would move it: the window below gets
// WM_MOUSEMOVE.
void movepointer(POINT point)
{
    SetCursorPos(point.x, point.y);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(point.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 32;
    input.mi.dy = MulDiv(point.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 32;
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof input);
}

void clickpointer()
{
    INPUT inputs[2]{};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, inputs, sizeof(INPUT));
}

// A point a little inside the text of a link, where the pointer rests on it.
POINT onlink(HWND link, int nudge = 0)
{
    RECT rect{};
    GetWindowRect(link, &rect);
    return POINT{rect.left + 20 + nudge, (rect.top + rect.bottom) / 2};
}

// A link holds the mouse capture while the pointer rests on it.
HWND captureof(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info))
        return nullptr;
    return info.hwndCapture;
}

// Ends the processes parent started, such as the browser a link asked the shell for.
void endchildren(DWORD parent)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        if (entry.th32ParentProcessID != parent)
            continue;
        if (HANDLE child = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID)) {
            logline("ending %s, started by the program", entry.szExeFile);
            TerminateProcess(child, 1);
            CloseHandle(child);
        }
    }
    CloseHandle(snapshot);
}

// WM_GETTEXTLENGTH, which works across processes.
size_t textlength(HWND control)
{
    DWORD_PTR length = 0;
    SendMessageTimeoutA(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 10000, &length);
    return length;
}

RECT windowrect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

RECT unite(RECT a, RECT b)
{
    RECT out{};
    UnionRect(&out, &a, &b);
    return out;
}

// Hands one scene to the script: the part of the desktop to keep, with a margin of desktop
// around it, then waits until the picture is taken.
bool photograph(const char* name, RECT keep)
{
    constexpr int margin = 12;
    RECT desktop = windowrect(GetDesktopWindow());
    InflateRect(&keep, margin, margin);
    RECT clipped{};
    IntersectRect(&clipped, &keep, &desktop);
    // Let the last paints reach the screen before the picture is taken.
    Sleep(400);
    char line[128];
    std::snprintf(line, sizeof line, "%ld %ld %ld %ld\n", clipped.left, clipped.top,
                  clipped.right, clipped.bottom);
    std::string base = workdir + name;
    if (!writetext(base + ".rect.part", line) ||
        !MoveFileA((base + ".rect.part").c_str(), (base + ".rect").c_str()))
        return false;
    logline("scene %s: %.*s", name, static_cast<int>(std::strlen(line)) - 1, line);
    DWORD begin = GetTickCount();
    while (!exists(base + ".done")) {
        if (GetTickCount() - begin >= kshotwait)
            return false;
        Sleep(kpoll);
    }
    return true;
}

class Process {
public:
    ~Process()
    {
        if (info.hProcess) {
            if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(info.hProcess, 1);
            CloseHandle(info.hProcess);
        }
    }
    bool start(const std::string& program)
    {
        std::string commandline = "\"" + program + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        if (!CreateProcessA(nullptr, &commandline[0], nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &startup, &info))
            return false;
        CloseHandle(info.hThread);
        info.hThread = nullptr;
        return true;
    }
    bool wait(DWORD timeout = kwait)
    {
        return WaitForSingleObject(info.hProcess, timeout) == WAIT_OBJECT_0;
    }
    DWORD id() const { return info.dwProcessId; }

private:
    PROCESS_INFORMATION info{};
};

// Waits for the main window of processid (0: any) to carry a title starting with prefix.
HWND waitmainwindow(DWORD processid, const std::string& titleprefix)
{
    HWND main = waitwindow("Hushpad::main", nullptr, processid, 0);
    if (!main)
        return nullptr;
    DWORD begin = GetTickCount();
    while (captionof(main).compare(0, titleprefix.size(), titleprefix) != 0) {
        if (GetTickCount() - begin >= kwait)
            return nullptr;
        Sleep(kpoll);
    }
    return settle(main) ? main : nullptr;
}

// Writes the note into a fresh copy of the program and saves it as a carrier, the way a user
// would: text into the editor, Save As, a file name, the new passphrase twice.
const char* makecarrier(const std::string& hushpad, const std::string& carrier)
{
    Process program;
    if (!program.start(hushpad))
        return "Hushpad.exe would not start";
    HWND main = waitmainwindow(program.id(), "Hushpad");
    if (!main)
        return "no main window for the new note";
    // A roomier window than the default, so the note's lines fit; the carrier keeps the size.
    SetWindowPos(main, nullptr, 0, 0, 620, 360, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    HWND editor = FindWindowExA(main, nullptr, "RichEdit20A", nullptr);
    if (!editor)
        return "no editor in the main window";
    // DBCS characters typed as WM_CHAR byte pairs arrive garbled under Wine, so the text goes in
    // as one replacement of the selection, as a paste would put it.
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutA(editor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(notetext),
                             SMTO_ABORTIFHUNG, 10000, &ignored))
        return "the editor did not take the text";

    PostMessageA(main, WM_COMMAND, MAKEWPARAM(kidsaveas, 0), 0);
    HWND save = waitwindow("#32770", nullptr, program.id(), kidfilename);
    if (!save || !setitemtext(save, kidfilename, carrier.c_str()) || !click(save, IDOK))
        return "no Save As dialog";
    HWND ask = waitwindow("#32770", "Hushpad: 輸入密碼", program.id(), kidrepeat);
    if (!ask || !setitemtext(ask, kidentry, passphrase) || !setitemtext(ask, kidrepeat, passphrase) ||
        !click(ask, kidconfirm))
        return "no new-passphrase dialog";
    if (!waitgone(ask))
        return "the new-passphrase dialog stayed open";
    if (!waitmainwindow(program.id(), std::string("Hushpad version 1.40: ") + carrier))
        return "the title never showed the new carrier";
    PostMessageA(main, WM_CLOSE, 0, 0);
    if (!program.wait())
        return "the new note's window did not close";
    return exists(carrier) ? nullptr : "the carrier was not written";
}

// Closes whatever popup menus are open.
void closemenus()
{
    for (int i = 0; i < 4; ++i) {
        HWND menu = waitwindow("#32768", nullptr, 0, 0, 300);
        if (!menu)
            break;
        presskeys({}, VK_ESCAPE);
        waitgone(menu, 3000);
    }
    // The menu bar may still be in its keyboard mode; one more Escape leaves it.
    presskeys({}, VK_ESCAPE);
}

// The About box with one link visited and the pointer on the other.
const char* aboutscene(HWND main, DWORD processid)
{
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(kidabout, 0), 0);
    HWND about = waitwindow("#32770", nullptr, processid, kidissueslink);
    if (!about)
        return "the Help menu's About opened no box";
    settle(about);
    HWND site = GetDlgItem(about, kidsitelink);
    HWND issues = GetDlgItem(about, kidissueslink);

    // The click asks the shell for a browser; whether one starts does not matter here, only
    // that the link now counts as visited.
    movepointer(onlink(issues));
    settle(about);
    clickpointer();
    settle(about);
    Sleep(1000);
    settle(about);
    endchildren(processid);

    // Leaving the visited link repaints it purple; the next moves land on the first link, which
    // underlines itself while the pointer rests on it.
    DWORD begin = GetTickCount();
    for (int nudge = 0; captureof(site) != site; nudge ^= 1) {
        if (GetTickCount() - begin >= kwait)
            return "the first link did not take the pointer";
        movepointer(onlink(site, nudge));
        settle(about);
        Sleep(200);
    }
    settle(about);
    if (!photograph("about", windowrect(about)))
        return "no picture of the About box";

    // Off the link before the box goes, so its capture ends.
    RECT rect = windowrect(about);
    movepointer(POINT{rect.right + 40, rect.bottom + 40});
    click(about, IDOK);
    return waitgone(about) ? nullptr : "the About box stayed open";
}

// The font dialog over a window with a little text in the program's own font.
const char* fontscene(HWND main, DWORD processid)
{
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(kidchoosefont, 0), 0);
    HWND font = waitwindow("#32770", nullptr, processid, kidfontname);
    if (!font)
        return "the Edit menu's font command opened no dialog";
    // Below the typed lines, as a user would drag it, so the text stays in view.
    RECT mainrect = windowrect(main);
    SetWindowPos(font, nullptr, mainrect.left + 20, mainrect.top + 110, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    settle(font);
    settle(main);
    if (!photograph("font", unite(mainrect, windowrect(font))))
        return "no picture of the font dialog";
    // Cancelled, so the run leaves no font behind.
    click(font, IDCANCEL);
    return waitgone(font) ? nullptr : "the font dialog stayed open";
}

// A fresh copy holding no note, with a line or two typed in: About and the font dialog.
const char* newdocument(const std::string& hushpad)
{
    Process program;
    if (!program.start(hushpad))
        return "Hushpad.exe would not start again";
    HWND main = waitmainwindow(program.id(), "Hushpad version 1.40: <新文件>");
    if (!main)
        return "no main window for a new document";
    SetWindowPos(main, nullptr, 0, 0, 620, 420, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!waitforeground(main))
        return "the new document did not come to the front";
    HWND editor = FindWindowExA(main, nullptr, "RichEdit20A", nullptr);
    DWORD_PTR ignored = 0;
    if (!editor || !SendMessageTimeoutA(editor, EM_REPLACESEL, TRUE,
                                        reinterpret_cast<LPARAM>(fonttext), SMTO_ABORTIFHUNG,
                                        10000, &ignored))
        return "the new document's editor did not take the text";
    settle(main);

    if (const char* failure = aboutscene(main, program.id()))
        return failure;
    if (const char* failure = fontscene(main, program.id()))
        return failure;

    // Nothing to keep: marked unchanged, it closes without asking to save.
    SendMessageTimeoutA(editor, EM_SETMODIFY, FALSE, 0, SMTO_ABORTIFHUNG, 10000, &ignored);
    PostMessageA(main, WM_CLOSE, 0, 0);
    return program.wait() ? nullptr : "the new document's window did not close";
}

const char* run(const std::string& hushpad, const std::string& carrier)
{
    std::string folder = carrier.substr(0, carrier.find_last_of('\\'));
    CreateDirectoryA(folder.c_str(), nullptr);
    DeleteFileA(carrier.c_str());
    if (const char* failure = makecarrier(hushpad, carrier))
        return failure;
    logline("carrier written");

    // Opening the carrier: it hands over to a temporary copy, which asks for the passphrase.
    Process opener;
    if (!opener.start(carrier))
        return "the carrier would not start";
    HWND ask = waitwindow("#32770", "Hushpad: 請輸入密碼", 0, kidentry);
    if (!ask)
        return "no passphrase dialog for the carrier";
    DWORD copy = ownerprocess(ask);
    // Typed, not set: Wine draws the dialog's caption as inactive until it has had input.
    if (!waitforeground(ask))
        return "the passphrase dialog did not come to the front";
    typetext(passphrase);
    DWORD begin = GetTickCount();
    while (textlength(GetDlgItem(ask, kidentry)) != std::strlen(passphrase)) {
        if (GetTickCount() - begin >= kwait)
            return "the passphrase never arrived in its entry";
        Sleep(kpoll);
    }
    settle(ask);
    if (!photograph("passphrase", windowrect(ask)))
        return "no picture of the passphrase dialog";
    if (!click(ask, kidconfirm))
        return "no OK button in the passphrase dialog";

    HWND main = waitmainwindow(copy, std::string("Hushpad version 1.40: ") + carrier);
    if (!main)
        return "the opened note's window never showed the carrier";
    if (!waitforeground(main))
        return "the note's window did not come to the front";
    HWND editor = FindWindowExA(main, nullptr, "RichEdit20A", nullptr);
    if (!editor)
        return "no editor in the note's window";
    settle(main);

    presskeys({VK_MENU}, 'F');
    HWND menu = waitwindow("#32768", nullptr, copy, 0);
    if (!menu)
        return "Alt+F opened no menu";
    settle(main);
    if (!photograph("filemenu", unite(windowrect(main), windowrect(menu))))
        return "no picture of the File menu";
    closemenus();
    if (!waitgone(menu))
        return "the File menu stayed open";
    settle(main);
    // Only now: until the window has had keyboard input, Wine draws its caption as inactive.
    if (!photograph("main", windowrect(main)))
        return "no picture of the main window";

    if (!waitforeground(main))
        return "the note's window lost the front";
    presskeys({VK_CONTROL}, 'F');
    HWND find = waitwindow("#32770", nullptr, copy, kidfindwhat);
    if (!find)
        return "Ctrl+F opened no Find dialog";
    // Out of the way of the lines that hold the matches, as a user would drag it.
    RECT mainrect = windowrect(main);
    RECT findrect = windowrect(find);
    int width = findrect.right - findrect.left;
    int height = findrect.bottom - findrect.top;
    SetWindowPos(find, nullptr, mainrect.right - width + 40, mainrect.bottom - height + 50, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    if (!setitemtext(find, kidfindwhat, findword) || !click(find, IDOK))
        return "the Find dialog took no search";
    begin = GetTickCount();
    for (;;) {
        DWORD_PTR selection = 0;
        SendMessageTimeoutA(editor, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 10000, &selection);
        if (LOWORD(selection) != HIWORD(selection))
            break;
        if (GetTickCount() - begin >= kwait)
            return "Find Next selected nothing";
        Sleep(kpoll);
    }
    settle(main);
    if (!photograph("find", unite(windowrect(main), windowrect(find))))
        return "no picture of the Find dialog";

    PostMessageA(find, WM_CLOSE, 0, 0);
    waitgone(find);
    PostMessageA(main, WM_CLOSE, 0, 0);
    if (!waitgone(main))
        return "the note's window did not close";
    // The copy hands back to the carrier, which erases the copy and ends.
    if (!opener.wait())
        return "the carrier did not end after its note was closed";
    return newdocument(hushpad);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    workdir = argv[1];
    if (workdir.empty() || workdir.back() != '\\')
        workdir += '\\';
    logfile = std::fopen((workdir + "shots.log").c_str(), "w");
    const char* failure = run(argv[2], argv[3]);
    logline("%s", failure ? failure : "ok");
    writetext(workdir + "finished", failure ? failure : "ok");
    if (logfile)
        std::fclose(logfile);
    return failure ? 1 : 0;
}
