// Benchmark of Hushpad's start and open, driven from outside as a user meets them, each against
// the bare RichEdit program (uibench_baseline) measured in the same run:
//   start: from CreateProcess to a visible main window with its visible RichEdit20W child, for
//          a bare Hushpad.exe (a new document) and for the baseline;
//   open:  from pressing OK in the passphrase dialog of a carrier holding the benchmark note to
//          the editor reporting the note's full length, against the baseline streaming the
//          same text into its already shown editor when asked;
//   replaceall: in the note just opened, from pressing Replace All in the Replace dialog to
//          the box that counts them, against the same baseline stream as the open. The search
//          text is one paragraph's number (one match): Replace All takes the whole 4 M text out,
//          searches it and puts back the span from the first match to the last, and under Wine
//          taking a span of the editor's text out grows with its square (a 400,000-character
//          span alone takes 12 s to 16 s), so the 100,000 matches all over the note would
//          measure that for tens of minutes.
//   typing: characters typed one by one at the end of the benchmark note, each handled in full
//          (WM_CHAR sent, as the keyboard's arrive), with the status bar shown, against the same
//          with it hidden, alternating in one window.
// Usage: uibench_program [repetitions]; needs HUSHPAD_EXE and HUSHPAD_BUILD. Prints one line
// per figure: "figure <name> hushpad <s> baseline <s> ratio <r> target <t>", and a
// "diagnosis" line for the start; each figure line ends with the range of both sides' runs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
// Generous: a shared machine may stall a start for seconds, and a 4 MB stream under Wine is slow.
const double patience = 120;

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
// length characters. The query waits for the program's thread, so while a stream runs it
// returns only when the stream is done.
bool waitlength(DWORD processid, const char* classname, int length, double t0) {
    while (uibench::now() - t0 < patience) {
        HWND window = toplevel(processid, classname, false);
        HWND editor = window ? FindWindowExA(window, nullptr, "RichEdit20W", nullptr) : nullptr;
        DWORD_PTR reported = 0;
        if (editor &&
            SendMessageTimeoutA(editor, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL,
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

double timestart(const std::string& commandline, const char* classname) {
    driver::Process process;
    double t0 = uibench::now();
    if (!process.start(commandline)) fail("cannot start a program");
    if (!waitshown(process.id(), classname, t0)) fail("no editor window appeared");
    return uibench::now() - t0;
}

double timebaselineopen(const std::string& baseline) {
    driver::Process process;
    if (!process.start(driver::quote(baseline) + " -open")) fail("cannot start the baseline");
    HWND window = waitshown(process.id(), "UiBench::baseline", uibench::now());
    if (!window) fail("the baseline window did not appear");
    double t0 = uibench::now();
    PostMessageA(window, WM_APP, 0, 0);
    if (!waitlength(process.id(), "UiBench::baseline", uibench::notelength, t0))
        fail("the baseline editor never held the whole note");
    return uibench::now() - t0;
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

// Replace All in the open note of the process whose main window is main: paragraph 42's number,
// "00042", becomes "XXXXX". From pressing the button to the box that counts them.
double timereplaceall(HWND main, DWORD processid) {
    const int replacecommand = 40070;
    const int findfield = 0x480, replacefield = 0x481, replaceall = 0x401;
    PostMessageA(main, WM_COMMAND, replacecommand, 0);
    HWND dialog = nullptr;
    double t0 = uibench::now();
    while (!dialog && uibench::now() - t0 < patience) {
        HWND found = driver::waitdialog(nullptr, processid, 200);
        if (found && GetDlgItem(found, replacefield)) dialog = found;
    }
    if (!dialog) fail("no Replace dialog appeared");
    if (!driver::setitemtext(dialog, findfield, "00042") ||
        !driver::setitemtext(dialog, replacefield, "XXXXX"))
        fail("cannot fill the Replace dialog");
    t0 = uibench::now();
    if (!driver::click(dialog, replaceall)) fail("cannot press Replace All");
    HWND box = driver::waitmessagebox(processid, static_cast<DWORD>(patience * 1000));
    double elapsed = uibench::now() - t0;
    if (!box) fail("Replace All never said how many it replaced");
    static bool told = false;
    if (!told) {
        std::printf("diagnosis replaceall says \"%s\"\n", driver::messagetext(box).c_str());
        told = true;
    }
    return elapsed;
}

// replaceall, when not null, gets the time of Replace All in the opened note.
double timehushpadopen(const std::string& carrier, const std::string& folder,
                       double* replaceall = nullptr) {
    // The carrier hands over to a temporary copy beside it (the folder is portable) and ends;
    // the copy asks for the passphrase.
    driver::Process starter;
    if (!starter.start(driver::quote(carrier))) fail("cannot start the carrier");
    HWND dialog = driver::waitdialog(passphrasecaption, 0, static_cast<DWORD>(patience * 1000));
    if (!dialog) fail("no passphrase dialog appeared");
    driver::Process copy;
    if (!copy.attach(driver::windowprocess(dialog))) fail("cannot open the temporary copy");
    if (!driver::setitemtext(dialog, passphraseedit, passphrase))
        fail("cannot type the passphrase");
    double t0 = uibench::now();
    if (!driver::click(dialog, okbutton)) fail("cannot press OK");
    if (!waitlength(copy.id(), "Hushpad::main", uibench::notelength, t0))
        fail("Hushpad's editor never held the whole note");
    double elapsed = uibench::now() - t0;
    if (replaceall) {
        HWND main = toplevel(copy.id(), "Hushpad::main", true);
        if (!main) fail("Hushpad's window is not shown");
        *replaceall = timereplaceall(main, copy.id());
    }
    // Closing would first have to empty 4 MB out of the editor, which Wine does very slowly.
    copy.kill();
    DWORD code;
    starter.wait(driver::kwait, code);
    removetempcopies(folder);
    return elapsed;
}

// Opens carrier as timehushpadopen does, leaving the temporary copy running in copy; its main
// window once the whole note is in.
HWND openkept(const std::string& carrier, driver::Process& starter, driver::Process& copy) {
    if (!starter.start(driver::quote(carrier))) fail("cannot start the carrier");
    HWND dialog = driver::waitdialog(passphrasecaption, 0, static_cast<DWORD>(patience * 1000));
    if (!dialog) fail("no passphrase dialog appeared");
    if (!copy.attach(driver::windowprocess(dialog))) fail("cannot open the temporary copy");
    if (!driver::setitemtext(dialog, passphraseedit, passphrase) ||
        !driver::click(dialog, okbutton))
        fail("cannot answer the passphrase dialog");
    if (!waitlength(copy.id(), "Hushpad::main", uibench::notelength, uibench::now()))
        fail("Hushpad's editor never held the whole note");
    return toplevel(copy.id(), "Hushpad::main", true);
}

LRESULT sendwait(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, message, wparam, lparam, SMTO_NORMAL,
                             static_cast<UINT>(patience * 1000), &result))
        fail("the window stopped answering");
    return static_cast<LRESULT>(result);
}

// Shows or hides the status bar through the View menu's command.
void showbar(HWND main, bool shown) {
    HWND bar = FindWindowExA(main, nullptr, "msctls_statusbar32", nullptr);
    if (!bar) fail("Hushpad has no status bar");
    if ((IsWindowVisible(bar) != FALSE) != shown) sendwait(main, WM_COMMAND, IDM_STATUSBAR, 0);
    if ((IsWindowVisible(bar) != FALSE) != shown) fail("the status bar did not turn");
}

// Types count letters at the end of the text; each returns once the editor (and the window's
// handling of its notifications) is done with it.
double timetyping(HWND editor, int count) {
    sendwait(editor, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    double t0 = uibench::now();
    for (int i = 0; i < count; ++i)
        sendwait(editor, WM_CHAR, static_cast<WPARAM>('a' + i % 26), 1);
    return uibench::now() - t0;
}

void makecarrier(const std::string& program, const std::string& carrier) {
    std::string utf8 = uibench::noteutf8();
    Plaintext text;
    text.append(utf8.data(), static_cast<uint32_t>(utf8.size()));
    Plaintext key;
    key.append(passphrase, sizeof passphrase);  // the dialog's form: the characters and a zero
    SealedNote note;
    note.setkey(key);
    note.settext(text);
    NamedTemporary tmp;
    if (savecarrier(note, ProgramPart::wholefile(program.c_str()), carrier, tmp) !=
        CarrierWrite::ok)
        fail("cannot write the benchmark carrier");
}

struct Figure {
    const char* name;
    std::vector<double> hushpad;
    std::vector<double> baseline;
    double target;
};

void report(const Figure& figure) {
    double h = uibench::median(figure.hushpad);
    double b = uibench::median(figure.baseline);
    auto [hlow, hhigh] = std::minmax_element(figure.hushpad.begin(), figure.hushpad.end());
    auto [blow, bhigh] = std::minmax_element(figure.baseline.begin(), figure.baseline.end());
    std::printf("figure %s hushpad %.3f baseline %.3f ratio %.2f target %.1f runs %u"
                " range %.3f-%.3f %.3f-%.3f\n",
                figure.name, h, b, b > 0 ? h / b : 0, figure.target,
                static_cast<unsigned>(figure.hushpad.size()), *hlow, *hhigh, *blow, *bhigh);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 7;
    if (runs < 1) runs = 1;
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
    std::string carrier = folder + "note.exe";
    if (!CopyFileA(exe.c_str(), program.c_str(), FALSE)) fail("cannot copy Hushpad.exe");
    // Temporary copies beside the carrier, where the benchmark can clear them away.
    driver::writefile(folder + "Hushpad.portable", "");
    aesbuildtables();
    makecarrier(program, carrier);

    Figure start{"start", {}, {}, 1.2};
    // One unmeasured round first: the first start of a file pays for reading it from disk.
    timestart(driver::quote(baseline), "UiBench::baseline");
    timestart(driver::quote(program), "Hushpad::main");
    for (int run = 0; run < runs; ++run) {
        // Alternating which goes first keeps a slow patch of the machine from landing on one side.
        if (run % 2) start.hushpad.push_back(timestart(driver::quote(program), "Hushpad::main"));
        start.baseline.push_back(timestart(driver::quote(baseline), "UiBench::baseline"));
        if (!(run % 2)) start.hushpad.push_back(timestart(driver::quote(program), "Hushpad::main"));
    }
    report(start);
    // Not a figure: how much of the difference is only the loading of the system libraries that
    // Hushpad imports and the baseline does not (the dialogs, the shell, the registry, fonts).
    std::vector<double> withdlls;
    for (int run = 0; run < runs; ++run)
        withdlls.push_back(timestart(driver::quote(baseline) + " -dlls", "UiBench::baseline"));
    std::printf("diagnosis start baseline-with-hushpads-dlls %.3f hushpad-ratio %.2f\n",
                uibench::median(withdlls),
                uibench::median(start.hushpad) / uibench::median(withdlls));
    std::fflush(stdout);

    Figure open{"open", {}, {}, 1.5};
    // Well under a second where the stream takes several.
    Figure replaceall{"replaceall", {}, {}, 0.1};
    int openruns = runs < 5 ? runs : 5;
    for (int run = 0; run < openruns; ++run) {
        double replacing = 0;
        if (run % 2) open.hushpad.push_back(timehushpadopen(carrier, folder, &replacing));
        open.baseline.push_back(timebaselineopen(baseline));
        if (!(run % 2)) open.hushpad.push_back(timehushpadopen(carrier, folder, &replacing));
        replaceall.hushpad.push_back(replacing);
    }
    replaceall.baseline = open.baseline;
    report(open);
    report(replaceall);

    // The note fills the editor's limit but for one position per paragraph (its CR LF counts
    // once there), which leaves room for every character typed here.
    Figure typing{"typing", {}, {}, 1.2};
    {
        driver::Process starter, copy;
        HWND main = openkept(carrier, starter, copy);
        HWND editor = main ? FindWindowExA(main, nullptr, "RichEdit20W", nullptr) : nullptr;
        if (!editor) fail("no Hushpad window with the note");
        const int letters = 200;
        // Unmeasured: the first move to the end pays for finding its line once.
        showbar(main, true);
        timetyping(editor, 1);
        for (int run = 0; run < openruns; ++run) {
            for (bool shown : {run % 2 == 0, run % 2 != 0}) {
                showbar(main, shown);
                (shown ? typing.hushpad : typing.baseline).push_back(timetyping(editor, letters));
            }
        }
        showbar(main, true);
        copy.kill();
        DWORD code;
        starter.wait(driver::kwait, code);
        removetempcopies(folder);
    }
    report(typing);
    driver::removetree(folder);
    return 0;
}
