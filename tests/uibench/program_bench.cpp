// Benchmark of the real Hushpad.exe driven from outside as a user meets it, each figure against
// a yardstick measured in the same run, the runs of both sides interleaved:
//   start:   from CreateProcess to a visible main window with its visible RichEdit20W child, for
//            a bare Hushpad.exe (a new document) and for the bare RichEdit program
//            (uibench_baseline);
//   open:    from pressing OK in the passphrase dialog of a carrier holding a note to the editor
//            reporting the note's full length, against the baseline streaming the same text into
//            its already shown editor; an ASCII note and a Chinese one, at each size;
//   new:     in the note just opened, from the New command to an empty editor, against the same
//            stream (what it costs to give the text up, in loads of it);
//   replace: in a note holding a five-letter token a given number of times, from pressing
//            Replace All in the real Replace dialog to the box that counts them, against the
//            baseline streaming that note;
//   typing:  letters typed one by one at the end of the largest note, each handled in full
//            (WM_CHAR sent, as the keyboard's arrive), in a Hushpad whose status bar is shown,
//            against one whose bar is hidden, blocks of letters alternating between the two; a
//            block of the shown side ends only when the bar shows the caret's final column.
// Usage: uibench_program [repetitions] [start|open|chinese|new|replace|typing ...] (all when none
// are named; typing-control: the typing figure with the bar shown in both windows); needs HUSHPAD_EXE and HUSHPAD_BUILD. Prints one line per figure: "figure <name>
// hushpad <s> baseline <s> ratio <r> target <t> runs <n> range <h-low>-<h-high> <b-low>-<b-high>"
// (hushpad "over" when a run outlasted the patience), and "diagnosis" lines.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "aes.h"
#include "benchtext.h"
#include "carrier.h"
#include "driver.h"
#include "plaintext.h"
#include "sealednote.h"
#include "../../ui/resource.h"

namespace {

// CP950 bytes: the source is compiled with the program's execution character set.
const char passphrasecaption[] = "Hushpad: 請輸入密碼";
const char passphrase[] = "bench";
const int passphraseedit = 1001;
const int okbutton = 3;
// Generous: a shared machine may stall a start for seconds, a 4 MB stream under Wine is slow,
// and some of the measured commands take minutes there. A run that outlasts it is reported as
// such and its process ended.
const double patience = 900;
const double over = -1;

struct Found {
    DWORD processid;
    const char* classname;
    bool visible;  // only visible windows count
    HWND window;
};

BOOL CALLBACK visit(HWND window, LPARAM context) {
    auto found = reinterpret_cast<Found*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != found->processid || (found->visible && !IsWindowVisible(window))) return TRUE;
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, found->classname) != 0) return TRUE;
    found->window = window;
    return FALSE;
}

HWND toplevel(DWORD processid, const char* classname, bool visible) {
    Found found{processid, classname, visible, nullptr};
    EnumWindows(visit, reinterpret_cast<LPARAM>(&found));
    return found.window;
}

// The process's editor once it is shown: a visible top-level window of classname with a visible
// RichEdit20W child. Polled every millisecond, since a start takes a few hundred of them.
HWND waitshown(DWORD processid, const char* classname, double t0) {
    while (uibench::now() - t0 < patience) {
        HWND window = toplevel(processid, classname, true);
        HWND editor = window ? FindWindowExA(window, nullptr, "RichEdit20W", nullptr) : nullptr;
        if (editor && IsWindowVisible(editor)) return window;
        Sleep(1);
    }
    return nullptr;
}

// Waits until the editor of the process's window of classname (shown or not yet) reports
// length characters; the editor is looked up at each poll, since a command may replace it.
// The query waits for the program's thread, so while a stream runs it returns only when the
// stream is done. The W form: the A form answers 0 for a note with Chinese text.
bool waitlength(DWORD processid, const char* classname, int length, double t0) {
    while (uibench::now() - t0 < patience) {
        HWND window = toplevel(processid, classname, false);
        HWND editor = window ? FindWindowExA(window, nullptr, "RichEdit20W", nullptr) : nullptr;
        DWORD_PTR reported = 0;
        if (editor &&
            SendMessageTimeoutW(editor, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL,
                                static_cast<UINT>(patience * 1000), &reported) &&
            static_cast<int>(reported) == length)
            return true;
        Sleep(1);
    }
    return false;
}

void fail(const char* what) {
    std::fprintf(stderr, "uibench_program: %s\n", what);
    std::exit(1);
}

// A note the benchmark opens: its text, its carrier and the baseline's switches for the same.
struct Note {
    std::string label;  // "ascii-4M"
    std::wstring text;
    std::string carrier;
    std::string baselineargs;
    int length() const { return static_cast<int>(text.size()); }
};

std::string sizelabel(int length) {
    char label[16];
    if (length % 1048576 == 0)
        std::snprintf(label, sizeof label, "%dM", length / 1048576);
    else
        std::snprintf(label, sizeof label, "%dK", length / 1024);
    return label;
}

double timestart(const std::string& commandline, const char* classname) {
    driver::Process process;
    double t0 = uibench::now();
    if (!process.start(commandline)) fail("cannot start a program");
    if (!waitshown(process.id(), classname, t0)) fail("no editor window appeared");
    return uibench::now() - t0;
}

double timebaselineopen(const std::string& baseline, const Note& note) {
    driver::Process process;
    if (!process.start(driver::quote(baseline) + " -open " + note.baselineargs))
        fail("cannot start the baseline");
    HWND window = waitshown(process.id(), "UiBench::baseline", uibench::now());
    if (!window) fail("the baseline window did not appear");
    double t0 = uibench::now();
    PostMessageA(window, WM_APP, 0, 0);
    if (!waitlength(process.id(), "UiBench::baseline", note.length(), t0))
        fail("the baseline editor never held the whole note");
    double elapsed = uibench::now() - t0;
    // Closing would first have to empty the editor, which Wine does very slowly.
    process.kill();
    return elapsed;
}

void removetempcopies(const std::string& folder) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "Hushpad-*.exe").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do
        DeleteFileA((folder + data.cFileName).c_str());
    while (FindNextFileA(find, &data));
    FindClose(find);
}

// Replace All of token by replacement in the open note of the process whose main window is
// main: from pressing the button to the box that counts them. The box's text goes to said.
double timereplaceall(HWND main, DWORD processid, std::string& said) {
    const int findfield = 0x480, replacefield = 0x481, replaceall = 0x401;
    PostMessageA(main, WM_COMMAND, IDM_REPLACE, 0);
    HWND dialog = nullptr;
    double t0 = uibench::now();
    while (!dialog && uibench::now() - t0 < 60) {
        HWND found = driver::waitdialog(nullptr, processid, 200);
        if (found && GetDlgItem(found, replacefield)) dialog = found;
    }
    if (!dialog) fail("no Replace dialog appeared");
    if (!driver::setitemtext(dialog, findfield, uibench::token) ||
        !driver::setitemtext(dialog, replacefield, uibench::replacement))
        fail("cannot fill the Replace dialog");
    t0 = uibench::now();
    if (!driver::click(dialog, replaceall)) fail("cannot press Replace All");
    HWND box = driver::waitmessagebox(processid, static_cast<DWORD>(patience * 1000));
    double elapsed = uibench::now() - t0;
    if (!box) return over;
    // The box's text comes in the ANSI code page; the report is UTF-8.
    std::string ansi = driver::messagetext(box);
    std::wstring wide(ansi.size(), L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, ansi.data(),
                                                        static_cast<int>(ansi.size()), &wide[0],
                                                        static_cast<int>(wide.size()))));
    said = uibench::toutf8(wide);
    return elapsed;
}

// The New command on the note just opened (unmodified, so nothing is asked): from posting it to
// an empty editor.
double timenew(HWND main, DWORD processid) {
    double t0 = uibench::now();
    PostMessageA(main, WM_COMMAND, IDM_NEW, 0);
    if (!waitlength(processid, "Hushpad::main", 0, t0)) return over;
    return uibench::now() - t0;
}

// Opens note's carrier as a user starts it (it hands over to a temporary copy beside it, the
// folder being portable), answers the passphrase and waits for the whole note: the time from
// OK to that. Then runs after, when given, on the shown window (its result goes to aftertime),
// and ends the copy.
double timehushpadopen(const Note& note, const std::string& folder,
                       const std::function<double(HWND, DWORD)>& after = nullptr,
                       double* aftertime = nullptr) {
    driver::Process starter;
    if (!starter.start(driver::quote(note.carrier))) fail("cannot start the carrier");
    HWND dialog = driver::waitdialog(passphrasecaption, 0, static_cast<DWORD>(patience * 1000));
    if (!dialog) fail("no passphrase dialog appeared");
    driver::Process copy;
    if (!copy.attach(driver::windowprocess(dialog))) fail("cannot open the temporary copy");
    if (!driver::setitemtext(dialog, passphraseedit, passphrase))
        fail("cannot type the passphrase");
    double t0 = uibench::now();
    if (!driver::click(dialog, okbutton)) fail("cannot press OK");
    if (!waitlength(copy.id(), "Hushpad::main", note.length(), t0))
        fail("Hushpad's editor never held the whole note");
    double elapsed = uibench::now() - t0;
    if (after) {
        HWND main = toplevel(copy.id(), "Hushpad::main", true);
        if (!main) fail("Hushpad's window is not shown");
        *aftertime = after(main, copy.id());
    }
    // Closing would first have to empty the editor, which Wine does very slowly.
    copy.kill();
    DWORD code;
    starter.wait(driver::kwait, code);
    removetempcopies(folder);
    return elapsed;
}

void makecarrier(const std::string& program, Note& note, const std::string& folder) {
    note.carrier = folder + note.label + ".exe";
    std::string utf8 = uibench::toutf8(note.text);
    Plaintext text;
    text.append(utf8.data(), static_cast<uint32_t>(utf8.size()));
    Plaintext key;
    key.append(passphrase, sizeof passphrase);  // the dialog's form: the characters and a zero
    SealedNote sealed;
    sealed.setkey(key);
    sealed.settext(text);
    NamedTemporary tmp;
    if (savecarrier(sealed, ProgramPart::wholefile(program.c_str()), note.carrier, tmp) !=
        CarrierWrite::ok)
        fail("cannot write a benchmark carrier");
}

struct Figure {
    std::string name;
    std::vector<double> hushpad;
    std::vector<double> baseline;
    double target;
};

void report(const Figure& figure) {
    bool late =
        std::find(figure.hushpad.begin(), figure.hushpad.end(), over) != figure.hushpad.end();
    double h = uibench::median(figure.hushpad);
    double b = uibench::median(figure.baseline);
    auto [hlow, hhigh] = std::minmax_element(figure.hushpad.begin(), figure.hushpad.end());
    auto [blow, bhigh] = std::minmax_element(figure.baseline.begin(), figure.baseline.end());
    if (late)
        std::printf("figure %s hushpad over baseline %.3f ratio over target %.1f runs %u"
                    " (a run took more than %.0f s)\n",
                    figure.name.c_str(), b, figure.target,
                    static_cast<unsigned>(figure.hushpad.size()), patience);
    else
        std::printf("figure %s hushpad %.3f baseline %.3f ratio %.2f target %.1f runs %u"
                    " range %.3f-%.3f %.3f-%.3f\n",
                    figure.name.c_str(), h, b, b > 0 ? h / b : 0, figure.target,
                    static_cast<unsigned>(figure.hushpad.size()), *hlow, *hhigh, *blow, *bhigh);
    std::fflush(stdout);
}

// --- Typing ------------------------------------------------------------------------------

const wchar_t settingskey[] = L"Software\\Quorvel\\Hushpad";

bool setbarsetting(DWORD shown) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, settingskey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = RegSetValueExW(key, L"statusbar", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&shown),
                             sizeof shown) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

LRESULT sendwait(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wparam, lparam, SMTO_NORMAL,
                             static_cast<UINT>(patience * 1000), &result))
        fail("the window stopped answering");
    return static_cast<LRESULT>(result);
}

// The text of part 0 of the status bar (the caret's line and column) of another process, read
// through a buffer made in that process, where SB_GETTEXT writes.
class BarReader {
public:
    explicit BarReader(HWND bar) : bar(bar) {
        DWORD owner = 0;
        GetWindowThreadProcessId(bar, &owner);
        process =
            OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, owner);
        if (process) remote = VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
        if (!remote) fail("cannot read the status bar");
    }
    ~BarReader() {
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
        CloseHandle(process);
    }
    std::wstring position() const {
        LRESULT length = LOWORD(sendwait(bar, SB_GETTEXTLENGTHW, 0, 0));
        if (length * 2 + 2 > static_cast<LRESULT>(size)) return L"";
        sendwait(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(remote));
        wchar_t local[size / 2] = {};
        SIZE_T read = 0;
        ReadProcessMemory(process, remote, local, static_cast<SIZE_T>(length) * 2, &read);
        return std::wstring(local, read / 2);
    }
    // The last number in the position: the column.
    long column() const {
        std::wstring text = position();
        size_t end = text.find_last_of(L"0123456789");
        if (end == std::wstring::npos) return -1;
        size_t start = text.find_last_not_of(L"0123456789", end);
        start = start == std::wstring::npos ? 0 : start + 1;
        return std::wcstol(text.substr(start, end - start + 1).c_str(), nullptr, 10);
    }

private:
    static const SIZE_T size = 512;
    HWND bar;
    HANDLE process = nullptr;
    void* remote = nullptr;
};

// A Hushpad holding the largest note, its bar shown or hidden from the start (the setting), so
// that no resize of the editor comes between the blocks.
struct Typist {
    driver::Process starter, copy;
    HWND editor = nullptr;
    HWND bar = nullptr;
};

void opentypist(const Note& note, bool shown, Typist& typist) {
    if (!setbarsetting(shown ? 1 : 0)) fail("cannot store the status bar's setting");
    if (!typist.starter.start(driver::quote(note.carrier))) fail("cannot start the carrier");
    HWND dialog = driver::waitdialog(passphrasecaption, 0, static_cast<DWORD>(patience * 1000));
    if (!dialog) fail("no passphrase dialog appeared");
    if (!typist.copy.attach(driver::windowprocess(dialog))) fail("cannot open the temporary copy");
    if (!driver::setitemtext(dialog, passphraseedit, passphrase) ||
        !driver::click(dialog, okbutton))
        fail("cannot answer the passphrase dialog");
    if (!waitlength(typist.copy.id(), "Hushpad::main", note.length(), uibench::now()))
        fail("Hushpad's editor never held the whole note");
    HWND main = toplevel(typist.copy.id(), "Hushpad::main", true);
    typist.editor = main ? FindWindowExA(main, nullptr, "RichEdit20W", nullptr) : nullptr;
    typist.bar = main ? FindWindowExA(main, nullptr, "msctls_statusbar32", nullptr) : nullptr;
    if (!typist.editor || !typist.bar) fail("no Hushpad window with the note");
    if ((IsWindowVisible(typist.bar) != FALSE) != shown) fail("the status bar is not as set");
}

// Types count letters at the end of the text, each sent and so handled in full before the next
// (keytimes gets each one's time); with a reader, then waits until the bar shows column, where
// the caret ends. Returns the time of the block.
double typeblock(HWND editor, int count, const BarReader* reader, long column,
                 std::vector<double>& keytimes) {
    // EM_SETSEL(-1, -1) only drops the selection where it is (at the start after an open); past
    // the end is the end.
    LRESULT end = sendwait(editor, WM_GETTEXTLENGTH, 0, 0);
    sendwait(editor, EM_SETSEL, static_cast<WPARAM>(end), end);
    if (reader) {
        double t = uibench::now();
        while (reader->column() != column - count) {
            if (uibench::now() - t > 60) fail("the status bar never showed the end's column");
        }
    }
    double t0 = uibench::now();
    for (int i = 0; i < count; ++i) {
        double k = uibench::now();
        sendwait(editor, WM_CHAR, static_cast<WPARAM>('a' + i % 26), 1);
        keytimes.push_back(uibench::now() - k);
    }
    if (reader) {
        while (reader->column() != column) {
            if (uibench::now() - t0 > 60) fail("the status bar never showed the caret's column");
        }
    }
    return uibench::now() - t0;
}

// Turns the bar of typist's window on or off through the View menu's command. The editor's
// size changes with it, which makes Wine lay the whole note out again: the caller waits.
void turnbar(Typist& typist) {
    sendwait(GetParent(typist.editor), WM_COMMAND, IDM_STATUSBAR, 0);
    sendwait(typist.editor, WM_NULL, 0, 0);
}

// Blocks of letters alternate between two windows of the note, one showing its bar and one not;
// halfway both bars turn, so that what the two processes differ by on their own (up to a tenth
// either way, measured with both bars shown: control) cancels out.
void benchtyping(const Note& note, int runs, const std::string& folder, bool control) {
    Typist first, second;
    opentypist(note, true, first);
    // A carrier of its own: a second start of the same one would only bring the first window
    // forward (one note, one window), and no prompt would come.
    Note other = note;
    other.carrier = folder + "typing-second.exe";
    if (!CopyFileA(note.carrier.c_str(), other.carrier.c_str(), FALSE))
        fail("cannot copy the typing carrier");
    opentypist(other, control, second);
    setbarsetting(1);
    const int letters = 100;
    std::vector<double> keysshown, keyshidden;
    // The note ends in a line break: its end is the first column of its last line, and the
    // letters typed there (at most 4,000 a window here) keep within the editor's limit.
    long column = 1 + 5;
    {
        BarReader reader(first.bar);
        // Unmeasured: the first move to the end pays for finding its line once.
        typeblock(first.editor, 5, &reader, column, keysshown);
        std::printf("diagnosis typing bar-after-5-letters \"%s\"\n",
                    uibench::toutf8(reader.position()).c_str());
    }
    {
        BarReader reader(second.bar);
        typeblock(second.editor, 5, control ? &reader : nullptr, column, keyshidden);
    }
    keysshown.clear();
    keyshidden.clear();
    Figure typing{control ? "typing-control" : "typing", {}, {}, 1.05};
    std::vector<double> pairs;
    int blocks = std::min(std::max(20, runs * 4), 38);
    for (int block = 0; block < blocks; ++block) {
        if (block == blocks / 2 && !control) {
            turnbar(first);
            turnbar(second);
        }
        bool swapped = block >= blocks / 2 && !control;
        Typist& shown = swapped ? second : first;
        Typist& hidden = swapped ? first : second;
        BarReader shownreader(shown.bar);
        BarReader hiddenreader(hidden.bar);
        double s = 0, h = 0;
        column += letters;
        for (bool side : {block % 2 == 0, block % 2 != 0}) {
            if (side)
                s = typeblock(shown.editor, letters, &shownreader, column, keysshown);
            else
                h = typeblock(hidden.editor, letters, control ? &hiddenreader : nullptr, column,
                              keyshidden);
        }
        typing.hushpad.push_back(s);
        typing.baseline.push_back(h);
        pairs.push_back(s / h);
    }
    report(typing);
    std::sort(pairs.begin(), pairs.end());
    size_t n = pairs.size();
    std::printf("diagnosis typing block-pair-ratio median %.3f quartiles %.3f-%.3f"
                " per-key-median shown %.2f ms hidden %.2f ms\n",
                uibench::median(pairs), pairs[n / 4], pairs[(3 * n) / 4],
                uibench::median(keysshown) * 1000, uibench::median(keyshidden) * 1000);
    std::fflush(stdout);
    for (Typist* typist : {&first, &second}) {
        typist->copy.kill();
        DWORD code;
        typist->starter.wait(driver::kwait, code);
    }
    removetempcopies(folder);
}

bool wanted(const std::vector<std::string>& names, const char* name) {
    return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 7;
    if (runs < 1) runs = 1;
    std::vector<std::string> names(argv + (argc > 1 ? 2 : 1), argv + argc);
    std::string exe = driver::hushpadexe();
    if (exe.empty()) fail("HUSHPAD_EXE is not set");
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string here(self);
    here.resize(here.find_last_of('\\') + 1);
    std::string baseline = here + "uibench_baseline.exe";

    std::string folder = driver::freshfolder("uibench");
    if (folder.empty()) fail("cannot make the benchmark folder (HUSHPAD_BUILD)");
    std::string program = folder + "Hushpad.exe";
    if (!CopyFileA(exe.c_str(), program.c_str(), FALSE)) fail("cannot copy Hushpad.exe");
    // Temporary copies beside the carrier, where the benchmark can clear them away.
    driver::writefile(folder + "Hushpad.portable", "");
    aesbuildtables();
    auto makenote = [&](const std::string& label, std::wstring text, const std::string& args) {
        Note note{label, std::move(text), "", args};
        makecarrier(program, note, folder);
        return note;
    };

    if (wanted(names, "start")) {
        Figure start{"start", {}, {}, 1.2};
        // One unmeasured round first: the first start of a file pays for reading it from disk.
        timestart(driver::quote(baseline), "UiBench::baseline");
        timestart(driver::quote(program), "Hushpad::main");
        for (int run = 0; run < runs; ++run) {
            // Alternating which goes first keeps a slow patch of the machine off one side.
            if (run % 2)
                start.hushpad.push_back(timestart(driver::quote(program), "Hushpad::main"));
            start.baseline.push_back(timestart(driver::quote(baseline), "UiBench::baseline"));
            if (!(run % 2))
                start.hushpad.push_back(timestart(driver::quote(program), "Hushpad::main"));
        }
        report(start);
        // Not a figure: how much of the difference is only the loading of the system libraries
        // that Hushpad imports and the baseline does not (dialogs, shell, registry, fonts).
        std::vector<double> withdlls;
        for (int run = 0; run < runs; ++run)
            withdlls.push_back(timestart(driver::quote(baseline) + " -dlls", "UiBench::baseline"));
        std::printf("diagnosis start baseline-with-hushpads-dlls %.3f hushpad-ratio %.2f\n",
                    uibench::median(withdlls),
                    uibench::median(start.hushpad) / uibench::median(withdlls));
        std::fflush(stdout);
    }

    // Five at most: each 4 M stream takes seconds on both sides.
    int openruns = runs < 5 ? runs : 5;
    // Open (and New on the same opened note) of the ASCII and the Chinese notes at each size.
    for (uibench::Script script : {uibench::Script::ascii, uibench::Script::chinese}) {
        bool ascii = script == uibench::Script::ascii;
        bool opens = wanted(names, ascii ? "open" : "chinese");
        bool news = ascii && wanted(names, "new");
        if (!opens && !news) continue;
        for (int length : uibench::notesizes) {
            std::string size = sizelabel(length);
            Note note =
                makenote(std::string(ascii ? "ascii-" : "chinese-") + size,
                         uibench::notetext(length, script),
                         std::string(ascii ? "ascii " : "chinese ") + std::to_string(length));
            Figure open{std::string(ascii ? "open-" : "open-chinese-") + size, {}, {}, 1.5};
            // Giving a note up should cost well under loading it.
            Figure giveup{"new-" + size, {}, {}, 0.5};
            for (int run = 0; run < openruns; ++run) {
                double aftertime = 0;
                auto once = [&] {
                    open.hushpad.push_back(news ? timehushpadopen(note, folder, timenew, &aftertime)
                                                : timehushpadopen(note, folder));
                    if (news) giveup.hushpad.push_back(aftertime);
                };
                if (run % 2) once();
                open.baseline.push_back(timebaselineopen(baseline, note));
                if (!(run % 2)) once();
            }
            giveup.baseline = open.baseline;
            if (opens) report(open);
            if (news) report(giveup);
        }
    }

    if (wanted(names, "replace")) {
        // The token about every 42 characters (100,000 in the largest note, the same density at
        // the smaller sizes), and 10,000 in 1 MiB.
        const struct {
            int length, matches;
        } cases[] = {{65536, 1560}, {524288, 12480}, {1048576, 10000}, {4194304, 100000}};
        for (const auto& c : cases) {
            std::string size = sizelabel(c.length);
            Note note =
                makenote("token-" + size, uibench::tokentext(c.length, c.matches),
                         "token " + std::to_string(c.length) + " " + std::to_string(c.matches));
            Figure replace{"replace-" + size + "-" + std::to_string(c.matches), {}, {}, 2.0};
            std::string said;
            auto replaceall = [&](HWND main, DWORD processid) {
                return timereplaceall(main, processid, said);
            };
            for (int run = 0; run < openruns; ++run) {
                double aftertime = 0;
                if (run % 2) timehushpadopen(note, folder, replaceall, &aftertime);
                replace.baseline.push_back(timebaselineopen(baseline, note));
                if (!(run % 2)) timehushpadopen(note, folder, replaceall, &aftertime);
                replace.hushpad.push_back(aftertime);
                if (aftertime == over) break;
            }
            std::printf("diagnosis %s says \"%s\"\n", replace.name.c_str(), said.c_str());
            report(replace);
        }
    }

    bool control = std::find(names.begin(), names.end(), "typing-control") != names.end();
    if (wanted(names, "typing") || control) {
        // The note fills the editor's limit but for one position per paragraph (its CR LF counts
        // once there), which leaves room for the letters typed here.
        Note note =
            makenote("typing", uibench::notetext(), "ascii " + std::to_string(uibench::notelength));
        benchtyping(note, runs, folder, control);
    }
    driver::removetree(folder);
    return 0;
}
