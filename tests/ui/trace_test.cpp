// What a note leaves behind on the real Hushpad.exe: its text, a search, its key and its
// passphrase counted in the program's memory, read from this process, in each state from the open
// to the hand-back; and the clipboard after a copy and the lock, after Cancel on the lock prompt,
// and after unlocking and closing.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../../container/sha256.h"
#include "../../ui/fontsettings.h"
#include "../../ui/resource.h"
#include "driver.h"
#include "uitest.h"

using namespace uitest;

namespace {

const char ksettingskey[] = "Software\\Quorvel\\Hushpad";
// The note's first line, a search for words it does not hold, and the passphrase: each with
// Chinese in it, so that its UTF-8, code page 950 and UTF-16 forms all differ.
const wchar_t kmarker[] = L"標記Kq9Zx祕密";
const wchar_t ksecondline[] = L"第二行的中文字";
const wchar_t ksearch[] = L"搜尋Wv4Jy詞";
const wchar_t kpassphrase[] = L"通行Pw7碼與更長的一段通關密語";
// A freed heap block loses its first bytes to the heap's own bookkeeping, so a passphrase that
// lingers in freed memory shows whole only from here on.
const size_t ktailfrom = 8;

std::string encode(const std::wstring& text, UINT codepage) {
    int bytes = WideCharToMultiByte(codepage, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(codepage, 0, text.data(), static_cast<int>(text.size()), &out[0], bytes,
                        nullptr, nullptr);
    return out;
}

std::string utf16bytes(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// The note key: SHA-256 of the passphrase's ANSI bytes and one zero byte.
std::string keyof(const std::wstring& passphrase) {
    std::string ansi = encode(passphrase, 950);
    ansi.push_back('\0');
    unsigned char digest[32];
    sha256(ansi.data(), static_cast<uint32_t>(ansi.size()), digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

void setlockseconds(DWORD seconds) {
    storedword(L"idlelock", seconds);
}

void clearsettings() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, ksettingskey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(key, "idlelock");
    RegDeleteValueA(key, "clearclipboard");
    RegCloseKey(key);
}

template <class Done>
bool waituntil(Done done, DWORD timeout = driver::kwait) {
    DWORD begin = GetTickCount();
    while (!done()) {
        if (GetTickCount() - begin > timeout) return false;
        Sleep(20);
    }
    return true;
}

// Types text into field of window as the keyboard does, each UTF-16 unit one key
// (KEYEVENTF_UNICODE), and waits until the field is that long: no whole copy of the text reaches
// the program the way WM_SETTEXT or WM_GETTEXT would leave one in its message buffers.
bool typeunicode(HWND window, HWND field, const std::wstring& text) {
    driver::tofront(window);
    // Typed keys go to whatever has the focus when they are queued: a dialog that has just
    // appeared may not have given it to its field yet (seen on a loaded machine).
    if (!driver::waitfocus(field)) return false;
    std::vector<INPUT> inputs;
    for (wchar_t unit : text) {
        for (DWORD up : {DWORD{0}, DWORD{KEYEVENTF_KEYUP}}) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wScan = unit;
            input.ki.dwFlags = KEYEVENTF_UNICODE | up;
            inputs.push_back(input);
        }
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    return waituntil([&] {
        DWORD_PTR length = 0;
        SendMessageTimeoutW(field, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, driver::kwait, &length);
        return length == text.size();
    });
}

// The clipboard's text as CP950, or "<none>" when it holds none.
std::string clipboardtext() {
    std::string text = "<none>";
    for (int tries = 0; tries < 50 && !OpenClipboard(nullptr); ++tries)
        Sleep(20);
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (auto bytes = static_cast<const char*>(GlobalLock(data))) {
            text = bytes;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void setclipboard(const std::string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

// The note is opened by typing its passphrase into the prompt, and the idle lock is set to a few
// seconds (long enough that no scan or step is overtaken by it).
class Trace : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        clearsettings();
    }
    void TearDown() override { clearsettings(); }

    // Makes the carrier of the marker note and opens it as a user does, typing the passphrase.
    bool opentyped() {
        Note note;
        note.text = encode(kmarker, CP_UTF8) + "\r\n" + encode(ksecondline, CP_UTF8);
        if (!makenote(note, encode(kpassphrase, 950))) return false;
        driver::Process handover;
        if (!handover.start(driver::quote(carrier))) return false;
        HWND prompt = waitprompt(0);
        if (!prompt || !run.process.attach(driver::windowprocess(prompt))) return false;
        if (!answertyped(prompt)) return false;
        run.main = waitmain(run.id());
        run.editor = run.main ? editorof(run.main) : nullptr;
        return run.editor && waituntil([&] { return editortext(run.editor) == shown(); });
    }

    // Types the passphrase into prompt and presses OK; true once the prompt is gone.
    bool answertyped(HWND prompt) {
        return typeunicode(prompt, GetDlgItem(prompt, IDC_PASSPHRASE1), kpassphrase) &&
               driver::click(prompt, IDC_PASSOK) && driver::waitgone(prompt);
    }

    static std::string shown() { return encode(kmarker, 950) + "\r\n" + encode(ksecondline, 950); }

    // One session from the open to the hand-back, each state counted; handedback := whether the
    // copy could be held and read as it handed back.
    void onerun(bool& handedback);
};

// What each state may hold. -1: not promised (see the comments at the table).
struct StateCounts {
    const char* state;
    int markerutf8, markercp950, markerutf16, search, key, passcp950, passutf16, passutf8, passtail;
};

const char* const kneedlenames[] = {
    "marker UTF-8",     "marker CP950",      "marker UTF-16",    "search UTF-16",         "key",
    "passphrase CP950", "passphrase UTF-16", "passphrase UTF-8", "passphrase UTF-16 tail"};

// The program's own copies of the note in UTF-8 (the sealed text on its way in and out) and in
// code page 950 are gone in every state. The key stays while the note is open, for the saves;
// the lock drops it. The passphrase leaves no form once its prompt has ended.
// The marker in UTF-16 is the editor's text while the note is open (not checked there: the
// control's own blocks and the screen's copies of it come and go). After the lock and at the
// hand-back it is gone: the blocks the Rich Edit control, the script library and the window
// library free are wiped as they go. The search's UTF-16 form is the Find dialog's field and the
// Finder's while it is open (2); the lock wipes both.
const StateCounts kstates[] = {
    {"open", 0, 0, -1, 0, -1, 0, 0, 0, 0},           {"after typing", 0, 0, -1, -1, -1, 0, 0, 0, 0},
    {"after Save", 0, 0, -1, -1, -1, 0, 0, 0, 0},    {"locked", 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"at the hand-back", 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// What a freed block holds depends on where the heap put it and what came after it, which
// changes from run to run: each state is counted in this many runs. The hand-back can be missed
// (the copy may end before its threads are held), so more runs may be made for it: under Wine 8
// about one in eight is missed, under Wine 10 more than half (seen: 5 read in 12 runs).
const int kruns = 8;
const int kmostruns = 32;

// Counts each needle in the memory of process id and checks the state's row.
void checkstate(DWORD id, const StateCounts& row) {
    SCOPED_TRACE(row.state);
    HANDLE process = OpenProcess(PROCESS_VM_READ | PROCESS_QUERY_INFORMATION, FALSE, id);
    ASSERT_TRUE(process);
    const std::vector<std::string> needles = {
        encode(kmarker, CP_UTF8),
        encode(kmarker, 950),
        utf16bytes(kmarker),
        utf16bytes(ksearch),
        keyof(kpassphrase),
        encode(kpassphrase, 950),
        utf16bytes(kpassphrase),
        encode(kpassphrase, CP_UTF8),
        utf16bytes(std::wstring(kpassphrase).substr(ktailfrom))};
    std::vector<size_t> counts;
    bool walked = driver::countinmemory(process, needles, counts);
    CloseHandle(process);
    ASSERT_TRUE(walked);
    const int expected[] = {row.markerutf8, row.markercp950, row.markerutf16, row.search,  row.key,
                            row.passcp950,  row.passutf16,   row.passutf8,    row.passtail};
    std::string line = row.state;
    for (size_t i = 0; i < needles.size(); ++i) {
        line += std::string(", ") + kneedlenames[i] + " " + std::to_string(counts[i]);
        if (expected[i] >= 0) {
            EXPECT_EQ(static_cast<size_t>(expected[i]), counts[i]) << kneedlenames[i];
        }
    }
    std::printf("[ counts   ] %s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

// Regression: a keystroke left a whole code page 950 copy of the note (the status bar's scan
// buffer) that outlived Save, the lock and the window; the passphrase prompt's field and the
// search stayed in memory after the lock; the editor's freed blocks kept the note in UTF-16
// after the lock (12 of 12 runs) and at the hand-back (8 of 8).
TEST_F(Trace, EachStateHoldsOnlyWhatItMust) {
    int locks = 0, handbacks = 0;
    for (int round = 0; round < kmostruns && (locks < kruns || handbacks < kruns); ++round) {
        SCOPED_TRACE("run " + std::to_string(round + 1));
        bool handedback = false;
        ASSERT_NO_FATAL_FAILURE(onerun(handedback));
        ++locks;
        handbacks += handedback;
    }
    EXPECT_GE(locks, kruns);
    EXPECT_GE(handbacks, kruns) << "the hand-back could be read in too few runs";
}

void Trace::onerun(bool& handedback) {
    setlockseconds(6);
    ASSERT_TRUE(opentyped());
    std::string copypath = imagepath(run);
    checkstate(run.id(), kstates[0]);

    // A search the note does not answer, left open.
    presskey(run.main, 'F', {VK_CONTROL});
    driver::WindowQuery find;
    find.processid = run.id();
    find.control = kfindfield;
    HWND search = driver::waitwindow(find);
    ASSERT_TRUE(search);
    ASSERT_TRUE(typeunicode(search, GetDlgItem(search, kfindfield), ksearch));
    ASSERT_TRUE(driver::click(search, IDOK));
    std::string seen;
    ASSERT_TRUE(driver::answermessagebox(run.id(), seen));

    presskey(run.main, VK_END, {VK_CONTROL});
    presskey(run.main, 'X');
    ASSERT_TRUE(waituntil([&] { return editortext(run.editor) == shown() + "x"; }));
    settle(run.main);
    checkstate(run.id(), kstates[1]);

    presskey(run.main, 'S', {VK_CONTROL});
    ASSERT_TRUE(waituntil([&] { return SendMessageA(run.editor, EM_GETMODIFY, 0, 0) == 0; }));
    settle(run.main);
    checkstate(run.id(), kstates[2]);

    HWND prompt = waitprompt(run.id());
    ASSERT_TRUE(prompt) << "no lock";
    EXPECT_TRUE(driver::waitgone(search));
    settle(run.main);
    checkstate(run.id(), kstates[3]);

    // The hand-back: the copy has destroyed its window, wiped the note and started the carrier
    // with the erase switch, and ends right after. Both are held still the moment the carrier
    // appears, so the copy's memory is read as it is when it hands back, and the carrier's
    // retries at deleting the running copy do not run out meanwhile.
    ASSERT_TRUE(driver::click(prompt, IDC_PASSCANCEL));
    DWORD eraser = driver::waitchild(run.id());
    ASSERT_NE(0u, eraser) << "no hand-back";
    bool held = driver::suspendthreads(run.id(), true);
    driver::suspendthreads(eraser, true);
    if (held) {
        checkstate(run.id(), kstates[4]);
        driver::suspendthreads(run.id(), false);
        handedback = true;
    }
    driver::suspendthreads(eraser, false);
    DWORD code = 1;
    ASSERT_TRUE(run.process.wait(driver::kwait, code));
    EXPECT_EQ(0u, code);
    EXPECT_TRUE(waitfilegone(copypath));
    Note saved;
    ASSERT_TRUE(readnote(carrier, encode(kpassphrase, 950), saved));
}

namespace {

enum class End { cancel, unlockexit, unlockcopyexit };

struct ClipboardCase {
    const char* name;
    bool settingoff;    // 結束時清除剪貼簿 turned off
    bool othercopy;     // another program copies after the note did, before the lock
    End end;            // how the locked session ends
    const char* after;  // the clipboard while locked and after the end; null: empty
};

const char kclipnote[] = u8"祕密 secret";

const ClipboardCase clipboardcases[] = {
    {"LockEmptiesItAndCancelLeavesItEmpty", false, false, End::cancel, nullptr},
    {"UnlockAndExitLeaveItEmpty", false, false, End::unlockexit, nullptr},
    {"CopyAfterUnlockIsEmptiedAtExit", false, false, End::unlockcopyexit, nullptr},
    // The setting is about the end; whoever comes to a locked desk gets nothing either way.
    {"LockEmptiesItWhateverTheSetting", true, false, End::cancel, nullptr},
    {"AnotherProgramsCopyIsLeftAlone", false, true, End::cancel, "not the note's"},
};

class ClipboardAtLock : public UiTestWithParam<ClipboardCase> {
protected:
    void SetUp() override {
        UiTest::SetUp();
        clearsettings();
    }
    void TearDown() override { clearsettings(); }

    void copyall() {
        HWND editor = editorof(run.main);
        SendMessageA(editor, EM_SETSEL, 0, -1);
        presskey(run.main, 'C', {VK_CONTROL});
        ASSERT_TRUE(waituntil([] { return clipboardtext() == "祕密 secret"; })) << clipboardtext();
    }
};

}  // namespace

// Regression: the lock left a copied note on the clipboard, and the end of the window no longer
// recognised it as its own once the lock had replaced the editor.
TEST_P(ClipboardAtLock, HoldsNothingOfTheNote) {
    const ClipboardCase& c = GetParam();
    setlockseconds(3);
    if (c.settingoff) storedword(L"clearclipboard", 0);
    setclipboard("before");
    ASSERT_TRUE(opennote(Note{kclipnote}, "clip"));
    copyall();
    if (c.othercopy) setclipboard("not the note's");
    const std::string left = c.after ? c.after : "<none>";

    HWND prompt = waitprompt(run.id());
    ASSERT_TRUE(prompt) << "no lock";
    EXPECT_EQ(left, clipboardtext()) << "while locked";
    if (c.end == End::cancel) {
        ASSERT_TRUE(driver::click(prompt, IDC_PASSCANCEL));
    } else {
        ASSERT_TRUE(answerpassphrase(run.id(), "clip"));
        ASSERT_TRUE(waituntil([&] { return editortext(editorof(run.main)) == "祕密 secret"; }));
        if (c.end == End::unlockcopyexit) copyall();
        choose(run.main, IDM_EXIT);
    }
    DWORD code = 1;
    ASSERT_TRUE(run.process.wait(driver::kwait, code));
    EXPECT_EQ(0u, code);
    EXPECT_EQ(left, clipboardtext()) << "after the end";
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipboardAtLock, testing::ValuesIn(clipboardcases),
                         [](const testing::TestParamInfo<ClipboardCase>& info) {
                             return std::string(info.param.name);
                         });
