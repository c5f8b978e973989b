// Long texts on a running Hushpad: Replace All with many matches over a span long enough that the
// result goes into a new editor control, with Undo and Redo walking one history through it, and
// New after a long note. The texts are just long enough for that road (more than 64 K
// characters): Wine's control takes seconds for anything much longer. Then the memory: Replace
// All over and over on the longest note the editor takes, and a Replace All, a paste and an
// Import that cannot get their memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver.h"
#include "uitest.h"
#include "../../ui/resource.h"

using namespace uitest;

namespace {

constexpr int kreplacefield = 0x481;
constexpr int kreplaceall = 0x401;

// Every match of what in text, from the left and never overlapping, replaced by with.
std::string reference(const std::string& text, const std::string& what, const std::string& with) {
    std::string out;
    size_t at = 0;
    for (size_t hit; (hit = text.find(what, at)) != std::string::npos; at = hit + what.size())
        out += text.substr(at, hit - at) + with;
    return out + text.substr(at);
}

// 1,200 lines of about 90 characters, "key" three times in each, CR LF between them.
std::string longtext() {
    std::string text;
    for (int line = 0; line < 1200; ++line) {
        if (line) text += "\r\n";
        text += "key " + std::to_string(line) + " the quick brown fox keys the lazy dog " +
                std::string(30, 'x') + " key";
    }
    return text;
}

// The main window's editor as it is now (Replace All and Undo may have put another one there).
std::string shown(HWND main) {
    return editortext(editorof(main));
}

// Replace All of every what by with from the real Replace dialog, which is closed again; expects
// the box that says answer (CP950).
void replaceall(const Session& run, const std::string& what, const std::string& with,
                const std::string& answer) {
    presskey(run.main, 'H', {VK_CONTROL});
    HWND dialog = nullptr;
    ASSERT_TRUE(eventually([&] {
        dialog = driver::waitdialog(nullptr, run.id(), 200);
        return dialog && GetDlgItem(dialog, kreplacefield);
    }));
    ASSERT_TRUE(driver::setitemtext(dialog, kfindfield, what));
    ASSERT_TRUE(driver::setitemtext(dialog, kreplacefield, with));
    ASSERT_TRUE(driver::click(dialog, kreplaceall));
    std::string seen;
    ASSERT_TRUE(expectbox(run.id(), answer, IDOK, &seen)) << utf8(seen);
    ASSERT_TRUE(driver::click(dialog, IDCANCEL));
    ASSERT_TRUE(driver::waitgone(dialog));
}

// Replace All of every "key" in the long text by with.
void replaceall(const Session& run, const char* with) {
    replaceall(run, "key", with, "已取代 3600 個項目。");
}

class LongText : public UiTest {};

TEST_F(LongText, ReplaceAllWithManyMatchesUndoesAndRedoesAsOneHistory) {
    const std::string text = longtext();
    const std::string replaced = reference(text, "key", "lock!");
    ASSERT_TRUE(startnew());
    insert(run.editor, text);
    ASSERT_EQ(text, shown(run.main));

    ASSERT_NO_FATAL_FAILURE(replaceall(run, "lock!"));
    EXPECT_TRUE(shown(run.main) == replaced) << "the same text as the reference replacement";
    EXPECT_NE(editorof(run.main), run.editor) << "the result went into a new control";

    // One history: the typing after Replace All, then Replace All itself, then forward again.
    SendMessageA(editorof(run.main), EM_SETSEL, -1, -1);
    presskey(run.main, 'Q');
    ASSERT_TRUE(eventually([&] { return shown(run.main) == replaced + "q"; }));
    const struct {
        const char* name;
        WORD key;
        bool shift;
        std::string expected;
    } steps[] = {
        {"undo the typing", 'Z', false, replaced},
        {"undo Replace All", 'Z', false, text},
        {"redo Replace All", 'Y', false, replaced},
        {"redo the typing (Ctrl+Shift+Z)", 'Z', true, replaced + "q"},
        {"undo the typing again", 'Z', false, replaced},
        {"undo Replace All again", 'Z', false, text},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.shift)
            presskey(run.main, step.key, {VK_CONTROL, VK_SHIFT});
        else
            presskey(run.main, step.key, {VK_CONTROL});
        EXPECT_TRUE(eventually([&] { return shown(run.main) == step.expected; }));
    }
    // An edit after going back starts a new future: Redo has nothing left to bring back.
    SendMessageA(editorof(run.main), EM_SETSEL, 0, 0);
    presskey(run.main, 'W');
    ASSERT_TRUE(eventually([&] { return shown(run.main) == "w" + text; }));
    presskey(run.main, 'Y', {VK_CONTROL});
    settle(run.main);
    EXPECT_TRUE(shown(run.main) == "w" + text);
    // The window holds the one editor it shows, and the hidden ones of the history.
    EXPECT_TRUE(IsWindowVisible(editorof(run.main)));
}

// New starts a history of its own: Undo after it never brings back a note from before, not even
// the one a Replace All left in a control of its own.
TEST_F(LongText, NewAfterReplaceAllForgetsTheHistory) {
    const std::string text = longtext();
    ASSERT_TRUE(startnew());
    insert(run.editor, text);
    ASSERT_NO_FATAL_FAILURE(replaceall(run, "k"));
    // A short text in the Replace All control, so New empties it in place.
    SendMessageA(editorof(run.main), EM_SETSEL, 0, -1);
    presskey(run.main, 'X');
    ASSERT_TRUE(eventually([&] { return shown(run.main) == "x"; }));
    choose(run.main, IDM_NEW);
    ASSERT_TRUE(expectbox(run.id(), "是否儲存修改?", IDNO));
    ASSERT_TRUE(eventually([&] { return shown(run.main).empty(); }));
    HWND fresh = editorof(run.main);
    for (int press = 0; press < 3; ++press) {
        presskey(run.main, 'Z', {VK_CONTROL});
        settle(run.main);
    }
    EXPECT_EQ(fresh, editorof(run.main)) << "Undo went back to a control from before New";
    EXPECT_EQ("", shown(run.main));
}

TEST_F(LongText, NewAfterALongNoteLeavesAnEmptyEditableUnmodifiedEditor) {
    const struct {
        const char* name;
        bool modified;
    } cases[] = {{"unmodified: no question", false}, {"modified: the question, No", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startnew());
        insert(run.editor, longtext());
        if (!c.modified) SendMessageA(run.editor, EM_SETMODIFY, FALSE, 0);
        choose(run.main, IDM_NEW);
        if (c.modified) {
            std::string seen;
            ASSERT_TRUE(expectbox(run.id(), "是否儲存修改?", IDNO, &seen)) << seen;
        }
        settle(run.main);
        EXPECT_TRUE(nobox(run.id()));
        HWND editor = editorof(run.main);
        EXPECT_EQ("", editortext(editor));
        EXPECT_FALSE(SendMessageA(editor, EM_GETMODIFY, 0, 0));
        EXPECT_FALSE(GetWindowLongA(editor, GWL_STYLE) & ES_READONLY);
        presskey(run.main, 'A');
        EXPECT_TRUE(eventually([&] { return editortext(editorof(run.main)) == "a"; }));
        run.process.kill();
    }
}

}  // namespace

namespace {

const char knomemory[] = "記憶體不足!";

// A box of run's within timeout: its text (CP950), after pressing OK; "<none>" when none came.
std::string answerbox(const Session& run, DWORD timeout) {
    HWND box = driver::waitmessagebox(run.id(), timeout);
    if (!box) return "<none>";
    // The box may not answer at once: under Wine its window paints the long text behind it
    // first.
    std::string text;
    DWORD begin = GetTickCount();
    while ((text = driver::messagetext(box)).empty() && GetTickCount() - begin < timeout)
        Sleep(200);
    if (text.empty()) text = "<a box without text: " + driver::text(box) + ">";
    driver::click(box, IDOK);
    driver::waitgone(box);
    return text;
}

// The first characters of the editor's text (CP950): enough to tell the steps apart, without
// carrying megabytes across the processes each time.
std::string head(HWND main) {
    char text[64] = "";
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(editorof(main), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                        SMTO_NORMAL, 120000, &ignored);
    return text;
}

// Reserves what is left of the address space of process in pieces (halving from 256 MB to 64 KB
// as they fail) into pieces; their sizes into sizes. Wine's VirtualQuery shows much of what it
// would still give as taken, so the space is measured by taking it.
void reserveall(HANDLE process, std::vector<void*>& pieces, std::vector<SIZE_T>& sizes) {
    for (SIZE_T piece = SIZE_T{256} << 20; piece >= (SIZE_T{64} << 10);) {
        if (void* taken = VirtualAllocEx(process, nullptr, piece, MEM_RESERVE, PAGE_NOACCESS)) {
            pieces.push_back(taken);
            sizes.push_back(piece);
        } else {
            piece /= 2;
        }
    }
}

struct MemoryCounters {
    DWORD cb;
    DWORD PageFaultCount;
    SIZE_T PeakWorkingSetSize, WorkingSetSize, QuotaPeakPagedPoolUsage, QuotaPagedPoolUsage,
        QuotaPeakNonPagedPoolUsage, QuotaNonPagedPoolUsage, PagefileUsage, PeakPagefileUsage;
};

// The memory counters of process (PROCESS_MEMORY_COUNTERS), zero when they cannot be read.
MemoryCounters countersof(HANDLE process) {
    MemoryCounters counters{};
    counters.cb = sizeof counters;
    using Query = BOOL(WINAPI*)(HANDLE, MemoryCounters*, DWORD);
    auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "K32GetProcessMemoryInfo")));
    if (!query || !query(process, &counters, sizeof counters)) counters = MemoryCounters{};
    return counters;
}

// The process's peak memory: its peak working set and peak committed bytes, in MB.
std::string peakmemory(HANDLE process) {
    MemoryCounters counters = countersof(process);
    if (counters.cb == 0) return "unknown";
    return "peak working set " + std::to_string(counters.PeakWorkingSetSize >> 20) +
           " MB, peak committed " + std::to_string(counters.PeakPagefileUsage >> 20) + " MB";
}

struct FullNoteCase {
    const char* name;
    const char* line;    // one line of the note (UTF-8), its "<0>" the mark that changes
    const char* before;  // the mark's two sides (CP950)
    const char* after;
};

// 42,000 lines of 98 characters and a line break: 4,158,000 of the editor's 4,194,304 positions.
// Wine's control holds about 500 MB for the ASCII one, about 870 MB for the Chinese one.
const FullNoteCase fullnotes[] = {
    {"Ascii", "k<0>y the quick brown fox jumps over the lazy dog", "k", "y"},
    {"Chinese", u8"甲<0>乙天地玄黃宇宙洪荒日月盈昃辰宿列張寒來暑往秋收冬藏閏餘成歲律呂調陽", "甲",
     "乙"},
};

std::string fullnote(const FullNoteCase& c) {
    std::string line = c.line;
    line.replace(line.find("<0>"), 3, "0");
    // Filled up to 98 characters of its own kind.
    bool ascii = static_cast<unsigned char>(line[0]) < 0x80;
    std::string filler = ascii ? "-" : u8"。";
    size_t characters = 0;
    for (unsigned char byte : line)
        characters += (byte & 0xC0) != 0x80;
    while (characters < 98) {
        line += filler;
        ++characters;
    }
    std::string text;
    text.reserve((line.size() + 2) * 42000);
    for (int i = 0; i < 42000; ++i)
        text += line + "\r\n";
    return text;
}

class LongTextMemory : public UiTestWithParam<FullNoteCase> {};

}  // namespace

// Regression: each Replace All kept the previous editor control for Undo, whatever it held, and
// the third on a 4 M-character note (the second on a Chinese one) ended the program with the
// address space used up, its unsaved edits gone. Now each either works or says that memory ran
// out with the text as it was; Undo walks back over what the history kept and stops there. The
// peak memory is reported. Under Wine each step takes seconds: the controls hold the whole text.
TEST_P(LongTextMemory, ReplaceAllFiveTimesAndUndoBack) {
    const FullNoteCase& c = GetParam();
    ASSERT_TRUE(makenote(Note{fullnote(c)}, "full"));
    // As opennote, with the time a window takes to load the longest note.
    driver::Process handover;
    ASSERT_TRUE(handover.start(driver::quote(carrier)));
    DWORD copy = 0;
    ASSERT_TRUE(answerpassphrase(0, "full", &copy));
    ASSERT_TRUE(run.process.attach(copy));
    run.main = waitmain(copy, 300000);
    ASSERT_TRUE(run.main) << (run.process.running() ? "no window" : "the program ended");
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, run.id());
    ASSERT_TRUE(process);
    auto committed = [&] { return std::to_string(countersof(process).PagefileUsage >> 20); };
    std::string steps = "open " + committed();
    auto mark = [&](int step) { return std::string(c.before) + std::to_string(step) + c.after; };
    ASSERT_TRUE(eventually([&] { return head(run.main).rfind(mark(0), 0) == 0; }));
    int done = 0;
    for (int step = 1; step <= 5; ++step) {
        SCOPED_TRACE("Replace All " + std::to_string(step));
        presskey(run.main, 'H', {VK_CONTROL});
        HWND dialog = nullptr;
        ASSERT_TRUE(eventually([&] {
            dialog = driver::waitdialog(nullptr, run.id(), 200);
            return dialog && GetDlgItem(dialog, kreplacefield);
        }));
        ASSERT_TRUE(driver::setitemtext(dialog, kfindfield, mark(done)));
        ASSERT_TRUE(driver::setitemtext(dialog, kreplacefield, mark(step)));
        ASSERT_TRUE(driver::click(dialog, kreplaceall));
        std::string answer = answerbox(run, 300000);
        ASSERT_TRUE(answer == "已取代 42000 個項目。" || answer == knomemory)
            << utf8(answer) << "; MB committed: " << steps;
        ASSERT_TRUE(driver::click(dialog, IDCANCEL));
        ASSERT_TRUE(driver::waitgone(dialog));
        ASSERT_TRUE(run.process.running()) << "the program ended";
        if (answer != knomemory) done = step;
        steps += std::string(answer == knomemory ? ", refused " : ", replaced ") + committed();
        EXPECT_EQ(0u, head(run.main).rfind(mark(done), 0)) << "the text is not the last step's";
    }
    EXPECT_GE(done, 1) << "not even one Replace All of the longest note";
    // Back step by step until Undo has nothing more: in order, never past the start.
    int at = done;
    for (int press = 0; press < 6; ++press) {
        presskey(run.main, 'Z', {VK_CONTROL});
        settle(run.main);
        std::string now = head(run.main);
        if (at > 0 && now.rfind(mark(at - 1), 0) == 0) {
            --at;
            continue;
        }
        EXPECT_EQ(0u, now.rfind(mark(at), 0)) << "Undo went elsewhere than one step back";
    }
    EXPECT_TRUE(run.process.running());
    std::printf("[ memory   ] %s: %d of 5 Replace All, Undo back %d, %s; MB committed: %s\n",
                c.name, done, done - at, peakmemory(process).c_str(), steps.c_str());
    std::fflush(stdout);
    CloseHandle(process);
}

INSTANTIATE_TEST_SUITE_P(Notes, LongTextMemory, testing::ValuesIn(fullnotes),
                         [](const testing::TestParamInfo<FullNoteCase>& info) {
                             return std::string(info.param.name);
                         });

namespace {

// Takes the address space of process but about keep bytes (given back in the largest pieces that
// fit); gives it all back when the object goes. The program then meets the memory limit it would
// meet with that much used.
class Squeeze {
public:
    Squeeze(HANDLE process, SIZE_T keep) : process(process) {
        reserveall(process, pieces, sizes);
        for (SIZE_T left = keep; left >= (SIZE_T{64} << 10);) {
            size_t best = pieces.size();
            for (size_t i = 0; i < pieces.size(); ++i)
                if (pieces[i] && sizes[i] <= left &&
                    (best == pieces.size() || sizes[i] > sizes[best]))
                    best = i;
            if (best == pieces.size()) break;
            VirtualFreeEx(process, pieces[best], 0, MEM_RELEASE);
            pieces[best] = nullptr;
            left -= sizes[best];
        }
    }
    ~Squeeze() {
        for (void* piece : pieces)
            if (piece) VirtualFreeEx(process, piece, 0, MEM_RELEASE);
    }
    Squeeze(const Squeeze&) = delete;
    Squeeze& operator=(const Squeeze&) = delete;

private:
    HANDLE process;
    std::vector<void*> pieces;
    std::vector<SIZE_T> sizes;
};

enum class LongStep { paste, import };

struct SqueezeCase {
    const char* name;
    LongStep step;
};

class OutOfMemory : public UiTestWithParam<SqueezeCase> {};

}  // namespace

// Regression: a step whose memory ran out inside the editor control ended the program (0xC0000005)
// with no message. With 450 MB of address space left, a paste over a note of 3 M characters and
// an Import of one into a short note each say so and leave the text as it was; the program goes
// on. The dialogs are filled in before the squeeze: under Wine the system's own side (its X11
// connection) shares the address space and fails without room.
TEST_P(OutOfMemory, SaysSoAndLeavesTheText) {
    std::string long_;
    for (int i = 0; i < 30000; ++i)
        long_ += "k0y " + std::string(94, 'x') + "\r\n";
    const LongStep step = GetParam().step;
    // Depends on Wine: under Wine 10 the squeezed program never answered the paste (no message,
    // no progress for over ten minutes). Wine's own side shares the address space the squeeze
    // takes, as said above of its X11 connection; Windows keeps its side out of it.
    if (step == LongStep::paste && winemajor() >= 10)
        GTEST_SKIP() << "under Wine 10 the squeeze starves Wine's own side of the paste";
    const std::string text = step == LongStep::import ? "k0y short note" : long_;
    ASSERT_TRUE(opennote(Note{text}, "squeeze"));
    ASSERT_TRUE(eventually([&] { return head(run.main).rfind("k0y", 0) == 0; }));
    const std::string path = folder + "import.txt";
    ASSERT_TRUE(driver::writefile(path, "k9y" + long_));
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, run.id());
    ASSERT_TRUE(process);
    HWND dialog = nullptr;
    if (step == LongStep::paste) {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        std::wstring wide(100000, L'p');
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
        memcpy(GlobalLock(block), wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(block);
        SetClipboardData(CF_UNICODETEXT, block);
        CloseClipboard();
        SendMessageA(run.editor, EM_SETSEL, 0, 0);
    } else {
        choose(run.main, IDM_IMPORTTEXT);
        ASSERT_TRUE(eventually([&] {
            dialog = driver::waitdialog(nullptr, run.id(), 200);
            return dialog && GetDlgItem(dialog, kfilenamefield);
        }));
        ASSERT_TRUE(driver::setitemtext(dialog, kfilenamefield, path));
    }
    {
        Squeeze squeeze(process, SIZE_T{450} << 20);
        if (dialog)
            ASSERT_TRUE(driver::click(dialog, IDOK));
        else
            presskey(run.main, 'V', {VK_CONTROL});
        EXPECT_EQ(knomemory, answerbox(run, 120000));
        ASSERT_TRUE(run.process.running()) << "the program ended";
    }
    CloseHandle(process);
    settle(run.main);
    EXPECT_TRUE(shown(run.main) == text) << "the text changed";
    // The program goes on: with the memory back, the next key types.
    SendMessageA(editorof(run.main), EM_SETSEL, 0, 0);
    presskey(run.main, 'Q');
    EXPECT_TRUE(eventually([&] { return head(run.main).rfind("qk0y", 0) == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Steps, OutOfMemory,
                         // Replace All of a long span takes the road of a long paste (a
                         // control of its own, after the same check). Under the squeeze Wine's
                         // X11 connection, which shares the address space, fails while the
                         // Replace dialog is up, so that road is taken through the paste here.
                         testing::Values(SqueezeCase{"Paste", LongStep::paste},
                                         SqueezeCase{"Import", LongStep::import}),
                         [](const testing::TestParamInfo<SqueezeCase>& info) {
                             return std::string(info.param.name);
                         });
