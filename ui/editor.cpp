// The rich-edit editor: its set-up, the text exchange with the note, the font, the context menu,
// links, the rules that gray menu items and the Edit commands; and the UTF-8 conversions.
#include "editor.h"

#include <windows.h>
#include <richedit.h>
#include <shellapi.h>
#include <windowsx.h>

#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "../container/notelimit.h"
#include "../container/os.h"
#include "../lifecycle/handles.h"
#include "../lifecycle/messages.h"
#include "language.h"
#include "../lifecycle/errorbox.h"
#include "about.h"
#include "finder.h"
#include "fontsettings.h"
#include "freedwipe.h"
#include "mainwindow.h"
#include "resource.h"

namespace {

const DWORD editorstyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_WANTRETURN |
                          ES_NOHIDESEL | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_MULTILINE;
const wchar_t editorproperty[] = L"Hushpad::editor";
// How many positions of text a control was filled with: what it holds of the memory is that many
// times the cost of a position.
const wchar_t costproperty[] = L"Hushpad::positions";

// What a position of text costs a control before one has been measured: more than Wine's takes
// for Chinese (about 220 bytes; for ASCII about 125), so that the first long step is not made
// blind. Windows' control takes far less.
const uint64_t unmeasuredpositioncost = 256;
// What a step needs besides the control: its own copies of the text, a few bytes a position, and
// room for everything else the program and the system allocate meanwhile.
const uint64_t workpositioncost = 16;
const uint64_t workroom = uint64_t{128} << 20;

// What control holds of the memory at rate bytes a position.
uint64_t controlcost(HWND control, uint64_t rate) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(GetPropW(control, costproperty))) *
           rate;
}

// A quarter of the address space: the most the controls of the history (with the shown one)
// may hold. Under Wine the system's own side takes its memory from the same addresses.
uint64_t historybudget() {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    return (reinterpret_cast<uintptr_t>(system.lpMaximumApplicationAddress) -
            reinterpret_cast<uintptr_t>(system.lpMinimumApplicationAddress)) >>
           2;
}

// The code unit of wide (UTF-16LE, line breaks CR LF) at position of the editor, where a CR LF
// pair takes one position.
uint32_t unitoffset(const Plaintext& wide, LONG position) {
    auto units = reinterpret_cast<const wchar_t*>(wide.data());
    uint32_t count = wide.size() / 2, at = 0;
    for (LONG p = 0; p < position && at < count; ++p)
        at += units[at] == L'\r' && at + 1 < count && units[at + 1] == L'\n' ? 2 : 1;
    return at;
}

// How many units of editor's text lie between position and the line break before it (backward)
// or after it (onward), counting no further than past linelimit.
enum class Side { before, after };
uint32_t linepart(HWND editor, LONG position, LONG length, Side side) {
    const LONG most = static_cast<LONG>(linelimit) + 1;
    LONG from = side == Side::after ? position : (position > most ? position - most : 0);
    LONG to =
        side == Side::after ? (length - position > most ? position + most : length) : position;
    if (to <= from) return 0;
    // The note's text, so in a buffer that is wiped.
    Plaintext range;
    range.resize(static_cast<uint32_t>(to - from + 1) * 2);
    TEXTRANGEW request{{from, to}, reinterpret_cast<wchar_t*>(range.data())};
    LONG got = static_cast<LONG>(
        SendMessageW(editor, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&request)));
    auto units = reinterpret_cast<const wchar_t*>(range.data());
    uint32_t count = 0;
    auto isbreak = [](wchar_t unit) { return unit == L'\r' || unit == L'\n'; };
    if (side == Side::after) {
        while (static_cast<LONG>(count) < got && !isbreak(units[count]))
            ++count;
    } else {
        while (static_cast<LONG>(count) < got && !isbreak(units[got - 1 - count]))
            ++count;
    }
    return count;
}

// The class's own procedure, the same for every rich-edit control of the process.
WNDPROC richeditproc = nullptr;

struct StreamSource {
    const Plaintext* text;
    DWORD offset;
};

// How many of the wanted bytes at source's offset make whole pieces of text. The control reads
// each chunk on its own: Wine's turns a CR ending one chunk and the LF opening the next into two
// line breaks, and a unit or a surrogate pair cut in two would arrive as wrong characters. So a
// chunk that is not the last never ends inside a unit, a surrogate pair or a CR LF pair.
DWORD wholepieces(const StreamSource& source, DWORD wanted) {
    const unsigned char* bytes = source.text->data() + source.offset;
    DWORD left = source.text->size() - source.offset;
    if (wanted >= left) return left;
    DWORD count = wanted & ~1u;
    if (count > 2) {
        unsigned unit = bytes[count - 2] | bytes[count - 1] << 8;
        if (unit == '\r' || (unit >= 0xD800 && unit <= 0xDBFF)) count -= 2;
    }
    // Too small a request to cut anywhere: hand it over as asked rather than end the stream.
    return count ? count : wanted;
}

DWORD CALLBACK streamfrom(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
    auto source = reinterpret_cast<StreamSource*>(cookie);
    DWORD count = wholepieces(*source, static_cast<DWORD>(wanted));
    CopyMemory(buffer, source->text->data() + source->offset, count);
    source->offset += count;
    *given = static_cast<LONG>(count);
    return 0;
}

DWORD CALLBACK streaminto(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* taken) {
    reinterpret_cast<Plaintext*>(cookie)->append(buffer, static_cast<uint32_t>(count));
    *taken = count;
    return 0;
}

// Whether target's scheme (the letters before its first colon, in any case) is http, https or
// mailto.
bool webormail(const wchar_t* target) {
    static const wchar_t* const schemes[] = {L"http", L"https", L"mailto"};
    const wchar_t* colon = std::wcschr(target, L':');
    if (!colon) return false;
    size_t length = static_cast<size_t>(colon - target);
    for (const wchar_t* scheme : schemes) {
        if (std::wcslen(scheme) != length) continue;
        size_t i = 0;
        while (i < length && (target[i] | 0x20) == scheme[i])
            ++i;
        if (i == length) return true;
    }
    return false;
}

bool ispastekey(WPARAM key) {
    bool control = GetKeyState(VK_CONTROL) < 0;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool alt = GetKeyState(VK_MENU) < 0;
    return (key == 'V' && control && !alt) || (key == VK_INSERT && shift && !control && !alt);
}

enum class ClipboardText { none, toolong, taken };

// wide becomes the clipboard's text as UTF-16LE without terminator (with room for one), when it
// is at most most code units long.
ClipboardText clipboardtext(HWND owner, Plaintext& wide, SIZE_T most) {
    UniqueClipboard clipboard(OpenClipboard(owner) != FALSE);
    if (!clipboard) return ClipboardText::none;
    ClipboardText result = ClipboardText::none;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (auto units = static_cast<const wchar_t*>(GlobalLock(data))) {
            UniqueGlobalLock locked(data);
            // The terminator is trusted no further than the block's own size.
            SIZE_T size = GlobalSize(data) / sizeof(wchar_t), n = 0;
            while (n < size && units[n])
                ++n;
            result = n <= most ? ClipboardText::taken : ClipboardText::toolong;
            if (result == ClipboardText::taken) {
                // With room for the terminator the paste adds.
                wide.reserve(static_cast<uint32_t>((n + 1) * sizeof(wchar_t)));
                wide.append(units, static_cast<uint32_t>(n * sizeof(wchar_t)));
            }
        }
    } else if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (auto bytes = static_cast<const char*>(GlobalLock(data))) {
            UniqueGlobalLock locked(data);
            SIZE_T size = GlobalSize(data), n = 0;
            while (n < size && bytes[n])
                ++n;
            result = n <= most ? ClipboardText::taken : ClipboardText::toolong;
            int count = result == ClipboardText::taken && n
                            ? MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(n), nullptr, 0)
                            : 0;
            wide.reserve(static_cast<uint32_t>(count + 1) * 2);
            wide.resize(static_cast<uint32_t>(count) * 2);
            if (count)
                MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(n),
                                    reinterpret_cast<wchar_t*>(wide.data()), count);
        }
    }
    return result;
}

// Whether the editor still keeps to its limit when added positions take the selection's place.
bool fitsinplaceofselection(HWND editor, LONG added) {
    CHARRANGE selection{};
    SendMessageW(editor, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    GETTEXTLENGTHEX count{GTL_NUMCHARS, 1200};
    LONG length = static_cast<LONG>(
        SendMessageW(editor, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&count), 0));
    // A whole-text selection also takes in the final paragraph mark, which is not text.
    LONG selected = (selection.cpMax < length ? selection.cpMax : length) - selection.cpMin;
    return length - selected + added <= static_cast<LONG>(notelimit);
}

// Whether message presses a key that opens the context menu: the Apps key, or Shift+F10 (a
// system key, as F10 is).
bool iscontextkey(UINT message, WPARAM key) {
    if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN) return false;
    if (key == VK_APPS) return true;
    return key == VK_F10 && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0 &&
           GetKeyState(VK_MENU) >= 0;
}

// The selection as text positions: a whole-text selection also takes in the final paragraph
// mark, which is not text. length := the text's length in positions.
CHARRANGE textselection(HWND editor, LONG& length) {
    CHARRANGE selection{};
    SendMessageW(editor, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    GETTEXTLENGTHEX count{GTL_NUMCHARS, 1200};
    length = static_cast<LONG>(
        SendMessageW(editor, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&count), 0));
    if (selection.cpMax > length) selection.cpMax = length;
    if (selection.cpMin > selection.cpMax) selection.cpMin = selection.cpMax;
    return selection;
}

// EM_UNDO for Ctrl+Z, EM_REDO for Ctrl+Y (the control's own keys for them), 0 for any other.
UINT historykey(WPARAM key) {
    if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_MENU) < 0)
        return 0;
    return key == 'Z' ? EM_UNDO : key == 'Y' ? EM_REDO : 0;
}

// WM_COPY or WM_CUT for the keys that copy or cut (Ctrl+C, Ctrl+Insert; Ctrl+X, Shift+Delete),
// 0 for any other. Wine's control knows only the letters, Windows' all four.
UINT copykey(WPARAM key) {
    bool control = GetKeyState(VK_CONTROL) < 0;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    if (GetKeyState(VK_MENU) < 0) return 0;
    if (control && !shift && (key == 'C' || key == VK_INSERT)) return WM_COPY;
    if ((control && !shift && key == 'X') || (shift && !control && key == VK_DELETE)) return WM_CUT;
    return 0;
}

// Whether key, with the modifiers held now, is a shortcut of the control's own that no Hushpad
// command takes: a letter, digit or punctuation key with Ctrl and without Alt (Ctrl+Alt is AltGr,
// which types characters). Wine's control opens a debugging box, "Style dump", on Ctrl+W and runs
// a check of its own on Ctrl+Q; Windows' documents Ctrl and Shift+Ctrl letters, digits and
// punctuation for alignment, line spacing, character formats and case, which a plain-text note
// has no use for. The keys Hushpad takes itself (the accelerators, and the clipboard and history
// keys in editorproc) never get this far.
bool controlshortcut(WPARAM key) {
    if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0) return false;
    return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') ||
           (key >= VK_OEM_1 && key <= VK_OEM_3) || (key >= VK_OEM_4 && key <= VK_OEM_8) ||
           key == VK_OEM_102;
}

}  // namespace

void LineMeter::add(const wchar_t* units, size_t count) {
    for (size_t i = 0; i < count && !over; ++i) {
        line = units[i] == L'\r' || units[i] == L'\n' ? 0 : line + 1;
        over = line > linelimit;
    }
}

void LineMeter::extend(uint32_t count) {
    line = count > linelimit ? linelimit + 1 : line + count;
    over = over || line > linelimit;
}

bool haslonglines(const Plaintext& wide) {
    LineMeter meter;
    meter.add(reinterpret_cast<const wchar_t*>(wide.data()), wide.size() / 2);
    return meter.over;
}

bool addressroom(uint64_t need) {
    // Room for the pieces' addresses on the stack: 64 pieces of 64 MB fill 4 GB, and each smaller
    // size is tried once the larger one has failed.
    void* pieces[96];
    size_t count = 0;
    uint64_t found = 0;
    for (SIZE_T piece = SIZE_T{64} << 20;
         piece >= (SIZE_T{1} << 20) && found < need && count < sizeof pieces / sizeof pieces[0];) {
        void* taken = VirtualAlloc(nullptr, piece, MEM_RESERVE, PAGE_NOACCESS);
        if (taken) {
            pieces[count++] = taken;
            found += piece;
        } else {
            piece /= 2;
        }
    }
    while (count)
        VirtualFree(pieces[--count], 0, MEM_RELEASE);
    return found >= need;
}

uint64_t committedbytes() {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    auto at = reinterpret_cast<uintptr_t>(system.lpMinimumApplicationAddress);
    auto top = reinterpret_cast<uintptr_t>(system.lpMaximumApplicationAddress);
    uint64_t committed = 0;
    MEMORY_BASIC_INFORMATION region{};
    while (at < top && VirtualQuery(reinterpret_cast<void*>(at), &region, sizeof region)) {
        uintptr_t next = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
        if (region.State == MEM_COMMIT) committed += region.RegionSize;
        // The last region may end at the top of the address space, where next wraps to 0.
        if (next <= at) break;
        at = next;
    }
    return committed;
}

LONG controllength(const Plaintext& wide) {
    auto units = reinterpret_cast<const wchar_t*>(wide.data());
    LONG count = static_cast<LONG>(wide.size() / 2);
    LONG length = count;
    for (LONG i = 1; i < count; ++i)
        if (units[i - 1] == L'\r' && units[i] == L'\n') --length;
    return length;
}

void streamplaintext(HWND editor, const Plaintext& text) {
    StreamSource source{&text, 0};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, streamfrom};
    SendMessageW(editor, EM_STREAMIN, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&stream));
}

void toutf8(const Plaintext& from, Plaintext& to) {
    auto units = reinterpret_cast<const wchar_t*>(from.data());
    int count = static_cast<int>(from.size() / 2);
    int n = count ? WideCharToMultiByte(CP_UTF8, 0, units, count, nullptr, 0, nullptr, nullptr) : 0;
    to.resize(static_cast<uint32_t>(n));
    if (n)
        WideCharToMultiByte(CP_UTF8, 0, units, count, reinterpret_cast<char*>(to.data()), n,
                            nullptr, nullptr);
}

void fromutf8(const Plaintext& from, Plaintext& to) {
    auto bytes = reinterpret_cast<const char*>(from.data());
    int count = static_cast<int>(from.size());
    int n = count ? MultiByteToWideChar(CP_UTF8, 0, bytes, count, nullptr, 0) : 0;
    to.resize(static_cast<uint32_t>(n) * 2);
    if (n) MultiByteToWideChar(CP_UTF8, 0, bytes, count, reinterpret_cast<wchar_t*>(to.data()), n);
}

HWND MainWindow::makeeditor(bool shown) {
    RECT client{};
    GetClientRect(window, &client);
    HWND control =
        CreateWindowExW(0, L"RichEdit20W", nullptr, editorstyle & ~(shown ? 0 : WS_VISIBLE), 0, 0,
                        client.right - client.left, client.bottom - client.top, window, nullptr,
                        GetModuleHandleW(nullptr), nullptr);
    LRESULT mask = SendMessageW(control, EM_GETEVENTMASK, 0, 0);
    SendMessageW(control, EM_SETEVENTMASK, 0,
                 mask | ENM_LINK | ENM_MOUSEEVENTS | ENM_SELCHANGE | ENM_CHANGE);
    SendMessageW(control, EM_AUTOURLDETECT, TRUE, 0);
    // Plain-text mode can only be switched on while the control is still empty.
    SendMessageW(control, EM_SETTEXTMODE, TM_PLAINTEXT, 0);
    SendMessageW(control, EM_EXLIMITTEXT, 0, notelimit);
    SetPropW(control, editorproperty, this);
    richeditproc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editorproc)));
    // What the window's first control gets later at WM_CREATE (its font, wrapping and zoom).
    if (editorcontrol) {
        if (editorfont)
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(editorfont.get()), FALSE);
        SendMessageW(control, EM_SETTARGETDEVICE, 0, wordwrap ? 0 : 1);
        if (zoom != 100) SendMessageW(control, EM_SETZOOM, static_cast<WPARAM>(zoom), 100);
    }
    return control;
}

void MainWindow::createeditor() {
    // Before the first control holds any of the note.
    wipelibraryfrees();
    editorcontrol = makeeditor(true);
    clearclipboardatend = readsetting(Setting::clearclipboard).number != 0;
}

void MainWindow::showeditor(HWND control) {
    HWND old = editorcontrol;
    bool focused = GetFocus() == old;
    editorcontrol = control;
    // On top of its siblings, so the first editor child of the window is always the one shown.
    SetWindowPos(control, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(control, SW_SHOW);
    if (old && old != control) ShowWindow(old, SW_HIDE);
    Finder::instance().retarget(old, control);
    known = false;
    changedfrom = 0;
    RECT client{};
    GetClientRect(window, &client);
    layout(client.right, client.bottom);
    if (focused) SetFocus(control);
    // Each control keeps a modified flag of its own.
    followmodified();
}

void MainWindow::dropcontrols(std::vector<HWND>& controls) {
    for (HWND control : controls)
        DestroyWindow(control);
    controls.clear();
}

void MainWindow::replaceeditor() {
    // Emptying a long text takes the control minutes under Wine; a new control is made at once.
    HWND old = editorcontrol;
    // A control hands its cut or copy over to the clipboard for good as it goes, which gives
    // the clipboard a new sequence number: the text is still the editor's own.
    bool own = ownclipboard != 0 && GetClipboardSequenceNumber() == ownclipboard;
    HWND control = makeeditor(false);
    if (GetWindowLongW(old, GWL_STYLE) & ES_READONLY)
        SendMessageW(control, EM_SETREADONLY, TRUE, 0);
    showeditor(control);
    DestroyWindow(old);
    dropcontrols(pastcontrols);
    dropcontrols(futurecontrols);
    if (own) ownclipboard = GetClipboardSequenceNumber();
}

bool MainWindow::emptyfast() {
    if (textlength() <= bulkpositions) {
        // The text that follows starts a history of its own, as the control's own does.
        dropcontrols(pastcontrols);
        dropcontrols(futurecontrols);
        return false;
    }
    replaceeditor();
    return true;
}

void MainWindow::fillcontrol(HWND control, const Plaintext& wide) {
    uint64_t before = committedbytes();
    streamplaintext(control, wide);
    uint64_t after = committedbytes();
    LONG positions = controllength(wide);
    SetPropW(control, costproperty, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(positions)));
    // A short text's cost is lost among the heap's own growth. A measure can only come out low
    // (the heap may hand out memory a destroyed control left committed), so the highest one
    // stands; the heap reserves a little more than it commits.
    if (positions < bulkpositions || after <= before) return;
    // In 32 bits, so that no 64-bit division comes in from the C runtime.
    uint32_t grown = static_cast<uint32_t>(after - before);
    uint32_t rate = (grown / static_cast<uint32_t>(positions)) / 8 * 9;
    if (rate > positioncost) positioncost = rate;
}

void MainWindow::filleditor(const Plaintext& utf8) {
    Plaintext wide(utf8.size() * 2);
    fromutf8(utf8, wide);
    fillcontrol(editorcontrol, wide);
}

bool MainWindow::makeroom(LONG positions, Room room) {
    const uint64_t rate = positioncost ? positioncost : unmeasuredpositioncost;
    uint64_t need = (rate + workpositioncost) * static_cast<uint64_t>(positions) + workroom;
    // The history is bounded on its own: with the shown control, which joins it, it keeps at
    // most a quarter of the address space.
    if (room == Room::newcontrol) {
        uint64_t kept = controlcost(editorcontrol, rate);
        for (HWND control : pastcontrols)
            kept += controlcost(control, rate);
        while (!pastcontrols.empty() && kept > historybudget()) {
            kept -= controlcost(pastcontrols.front(), rate);
            DestroyWindow(pastcontrols.front());
            pastcontrols.erase(pastcontrols.begin());
        }
    }
    if (addressroom(need)) return true;
    uint64_t releasable = room == Room::wholetext ? controlcost(editorcontrol, rate) : 0;
    for (const std::vector<HWND>* controls : {&pastcontrols, &futurecontrols})
        for (HWND control : *controls)
            releasable += controlcost(control, rate);
    // Nothing is given up for a step that cannot be made anyway.
    if (!addressroom(need > releasable ? need - releasable : 0)) return false;
    // The steps furthest from the text go first: the last of Redo's, then the first of Undo's,
    // so Undo stops where the history was cut. A whole text also frees the shown control, which
    // the caller replaces.
    for (;;) {
        if (futurecontrols.empty() && pastcontrols.empty()) return room == Room::wholetext;
        std::vector<HWND>& controls = futurecontrols.empty() ? pastcontrols : futurecontrols;
        DestroyWindow(controls.front());
        controls.erase(controls.begin());
        if (addressroom(need)) return true;
    }
}

bool MainWindow::takebulkresult(const Plaintext& wide, LONG caret) {
    if (!makeroom(controllength(wide), Room::newcontrol)) {
        showerror(text::nomemory);
        return false;
    }
    HWND control = makeeditor(false);
    fillcontrol(control, wide);
    SendMessageW(control, EM_SETSEL, caret, caret);
    SendMessageW(control, EM_SETMODIFY, TRUE, 0);
    // The undone steps after the shown control are gone with this edit, as the control's own
    // redo is after any edit; the earliest past control goes when there are too many.
    dropcontrols(futurecontrols);
    pastcontrols.push_back(editorcontrol);
    const size_t mostpast = 4;
    if (pastcontrols.size() > mostpast) {
        DestroyWindow(pastcontrols.front());
        pastcontrols.erase(pastcontrols.begin());
    }
    redoable = 0;
    showeditor(control);
    SendMessageW(control, EM_SCROLLCARET, 0, 0);
    return true;
}

void MainWindow::onhistorychange() {
    // An edit of the shown control (not one of the history's own steps) starts a new future.
    if (walkinghistory) return;
    redoable = 0;
    dropcontrols(futurecontrols);
}

// The control's own paste takes formatted text and, in plain-text mode under Wine, replaces the
// whole text wherever the caret is; so every road to it leads to MainWindow::onpaste instead.
LRESULT CALLBACK MainWindow::editorproc(HWND editor, UINT message, WPARAM wparam, LPARAM lparam) {
    auto self = static_cast<MainWindow*>(GetPropW(editor, editorproperty));
    if (self && (message == WM_PASTE || (message == WM_KEYDOWN && ispastekey(wparam)))) {
        // A paste runs out of memory before it touches the text; the exception must not unwind
        // through the control and the system's code.
        try {
            self->onpaste();
        } catch (...) {
            showerror(text::nomemory);
        }
        return 0;
    }
    // The control zooms itself on Ctrl+wheel; the window's zoom keeps the bar and the setting
    // in step.
    if (self && message == WM_MOUSEWHEEL && (GET_KEYSTATE_WPARAM(wparam) & MK_CONTROL)) {
        try {
            self->onwheelzoom(GET_WHEEL_DELTA_WPARAM(wparam));
        } catch (...) {
            showerror(text::nomemory);
        }
        return 0;
    }
    if (message == WM_NCDESTROY) {
        RemovePropW(editor, editorproperty);
        RemovePropW(editor, costproperty);
    }
    // The keyboard's roads to the context menu, and WM_CONTEXTMENU from them or from another
    // program: the control hands them to the system, which under Wine opens nothing.
    if (self && iscontextkey(message, wparam)) {
        self->contextkeyheld = wparam;
        self->showcontextmenuatcaret();
        return 0;
    }
    // The release of that key (F10 alone would open the menu bar).
    if (self && (message == WM_KEYUP || message == WM_SYSKEYUP) && wparam == self->contextkeyheld) {
        self->contextkeyheld = 0;
        return 0;
    }
    if (self && message == WM_CONTEXTMENU) {
        if (lparam == -1) {
            self->showcontextmenuatcaret();
        } else {
            POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            ScreenToClient(editor, &point);
            self->showcontextmenu(point);
        }
        return 0;
    }
    // Undo and Redo walk the history through the controls of a Replace All (takebulkresult).
    if (self && message == WM_KEYDOWN) {
        if (UINT step = historykey(wparam)) {
            if (step == EM_UNDO)
                self->onundo();
            else
                self->onredo();
            return 0;
        }
    }
    // The keys take the road of the Edit commands, so every cut or copy is one of these two
    // messages, whatever the control's version knows of the keys.
    if (self && message == WM_KEYDOWN) {
        if (UINT road = copykey(wparam)) {
            if (road == WM_CUT)
                self->oncut();
            else
                self->oncopy();
            return 0;
        }
    }
    if (self && message == WM_KEYDOWN && controlshortcut(wparam)) return 0;
    bool edit = self && self->noteedit(message, wparam, lparam);
    if (edit) ++self->editing;
    // A cut or copy changes the clipboard's sequence number while it runs; that number is what
    // lets the end of the program tell its own text from anything copied later.
    bool copying = self && (message == WM_CUT || message == WM_COPY);
    DWORD before = copying ? GetClipboardSequenceNumber() : 0;
    bool removing = self && (message == WM_CUT || message == WM_CLEAR);
    LRESULT length = removing ? SendMessageW(editor, WM_GETTEXTLENGTH, 0, 0) : 0;
    LRESULT result = CallWindowProcW(richeditproc, editor, message, wparam, lparam);
    if (copying) {
        DWORD after = GetClipboardSequenceNumber();
        if (after != before) self->ownclipboard = after;
    }
    // Wine's control leaves its modified flag as it was after a cut or a delete of the selection,
    // and the close would not ask.
    if (removing && SendMessageW(editor, WM_GETTEXTLENGTH, 0, 0) != length)
        SendMessageW(editor, EM_SETMODIFY, TRUE, 0);
    // The status waits for the end of an edit: the control reports the new selection before it
    // is done with the text. So does the title's mark: Wine's control sets its modified flag for
    // a cut only after its EN_CHANGE.
    if (edit && --self->editing == 0) {
        try {
            self->followmodified();
            if (self->statuspending) self->updatestatus();
        } catch (...) {
            showerror(text::nomemory);
        }
    }
    return result;
}

void getwidetext(HWND editor, Plaintext& wide) {
    // Stream-out writes every line break as CR LF, which the length counts as two characters, so
    // twice the length holds the whole UTF-16 text and the buffer never has to grow (each growth
    // would copy the clear text once more).
    wide.reserve(static_cast<uint32_t>(SendMessageW(editor, WM_GETTEXTLENGTH, 0, 0)) * 2);
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&wide), 0, streaminto};
    SendMessageW(editor, EM_STREAMOUT, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&stream));
}

void geteditortext(HWND editor, Plaintext& out) {
    Plaintext wide;
    getwidetext(editor, wide);
    toutf8(wide, out);
}

void seteditortext(HWND editor, const Plaintext& text) {
    Plaintext wide(text.size() * 2);
    fromutf8(text, wide);
    streamplaintext(editor, wide);
}

void MainWindow::setfont(UniqueFont font) {
    if (!font) return;
    SendMessageW(editorcontrol, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
    // The hidden controls of the history show it when Undo or Redo brings them back, and the old
    // font is deleted below.
    for (const std::vector<HWND>* controls : {&pastcontrols, &futurecontrols})
        for (HWND control : *controls)
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    editorfont = std::move(font);
}

bool MainWindow::modified() const {
    return SendMessageW(editorcontrol, EM_GETMODIFY, 0, 0) != 0;
}

void MainWindow::setmodified(bool on) {
    SendMessageW(editorcontrol, EM_SETMODIFY, on ? TRUE : FALSE, 0);
    followmodified();
}

void MainWindow::setreadonly(bool on) {
    SendMessageW(editorcontrol, EM_SETREADONLY, on ? TRUE : FALSE, 0);
    updatestatus();
}

int MainWindow::textlength() const {
    return static_cast<int>(SendMessageW(editorcontrol, WM_GETTEXTLENGTH, 0, 0));
}

void MainWindow::showcontextmenuatcaret() {
    // Below the caret's row, as the keyboard's menu opens in Notepad, and inside the editor when
    // the caret is scrolled out of view.
    POINTL caret{};
    SendMessageW(editorcontrol, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&caret), selectionend);
    LOGFONTW font{};
    int row = editorfont && GetObjectW(editorfont.get(), sizeof font, &font)
                  ? MulDiv(font.lfHeight < 0 ? -font.lfHeight : font.lfHeight, zoom, 100)
                  : 16;
    RECT client{};
    GetClientRect(editorcontrol, &client);
    POINT point{caret.x, caret.y + row};
    if (point.x < client.left || point.x >= client.right) point.x = client.left;
    if (point.y < client.top || point.y >= client.bottom) point.y = client.top;
    trackcontextmenu(point, TPM_TOPALIGN);
    if (contextkeyheld && GetKeyState(static_cast<int>(contextkeyheld)) >= 0) contextkeyheld = 0;
}

void MainWindow::showcontextmenu(POINT point) {
    trackcontextmenu(point, TPM_BOTTOMALIGN);
}

void MainWindow::trackcontextmenu(POINT point, UINT align) {
    ClientToScreen(editorcontrol, &point);
    int id = 0;
    {
        // A menu that is not attached to a window is not destroyed with it.
        UniqueMenu menu = loadmenu(IDR_CONTEXTMENU);
        if (!menu) return;
        HMENU popup = GetSubMenu(menu.get(), 0);
        setmenustates(popup);
        id = TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY | align, point.x, point.y, 0,
                            editorcontrol, nullptr);
    }
    if (id) SendMessageW(window, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

void MainWindow::openlink(const CHARRANGE& range) {
    if (range.cpMax <= range.cpMin) return;
    // One UTF-16 unit for each position of the range, and the terminator.
    std::vector<wchar_t> url(static_cast<size_t>(range.cpMax - range.cpMin) + 1);
    TEXTRANGEW request{range, url.data()};
    SendMessageW(editorcontrol, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&request));
    // A pasted or imported text can hold any address, and the shell runs what a file: or a bare
    // path names: only the web and mail open with one click, anything else after a question
    // that shows the whole target ("No" is the default, so a stray Enter opens nothing).
    if (!webormail(url.data())) {
        std::wstring question = text::openlinkquestion;
        question += url.data();
        bool yes =
            MessageBoxW(window, question.c_str(), text::caption, MB_YESNO | MB_DEFBUTTON2) == IDYES;
        securewipe(&question[0], question.size() * sizeof(wchar_t));
        if (!yes) {
            securewipe(url.data(), url.size() * sizeof(wchar_t));
            return;
        }
    }
    SHELLEXECUTEINFOW open{};
    open.cbSize = sizeof open;
    open.hwnd = window;
    open.lpVerb = L"open";
    open.lpFile = url.data();
    open.nShow = SW_SHOWDEFAULT;
    linkshellexecute(&open);
    // The address is note text.
    securewipe(url.data(), url.size() * sizeof(wchar_t));
}

void MainWindow::onpaste() {
    // EM_SETTEXTEX writes into a read-only control as readily as into any other.
    if (!writableeditor()) return;
    // A CR LF pair takes one position, so twice the limit in code units is the most that can
    // still fit; anything longer is refused before it is copied.
    Plaintext wide;
    ClipboardText got = clipboardtext(window, wide, 2 * static_cast<SIZE_T>(notelimit));
    if (got == ClipboardText::none || (got == ClipboardText::taken && wide.size() == 0)) return;
    bool fits = got == ClipboardText::taken;
    if (fits) fits = fitsinplaceofselection(editorcontrol, controllength(wide));
    if (!fits) {
        MessageBeep(MB_OK);
        return;
    }
    // The limit holds for the lines the paste makes: its first line joins the text before the
    // selection on its line, its last one the text after it.
    LONG length = 0;
    CHARRANGE selection = textselection(editorcontrol, length);
    LineMeter meter;
    meter.extend(linepart(editorcontrol, selection.cpMin, length, Side::before));
    meter.add(reinterpret_cast<const wchar_t*>(wide.data()), wide.size() / 2);
    meter.extend(linepart(editorcontrol, selection.cpMax, length, Side::after));
    if (meter.over) {
        MessageBoxW(window, text::linetoolong, text::caption, MB_OK | MB_ICONWARNING);
        return;
    }
    LONG added = controllength(wide);
    // A long paste, or one over a long selection, goes into a control of its own, so that its
    // Undo is as quick as the paste (Wine's control would take the text out piece by piece).
    if (added > bulkpositions || selection.cpMax - selection.cpMin > bulkpositions) {
        Plaintext whole;
        {
            Plaintext current;
            getwidetext(editorcontrol, current);
            uint32_t from = unitoffset(current, selection.cpMin);
            uint32_t to = unitoffset(current, selection.cpMax);
            whole.reserve(current.size() - (to - from) * 2 + wide.size());
            whole.append(current.data(), from * 2);
            whole.append(wide.data(), wide.size());
            whole.append(current.data() + to * 2, current.size() - to * 2);
        }
        wide.clear();
        takebulkresult(whole, selection.cpMin + added);
        return;
    }
    // The control's allocations for the text come before anything of it changes.
    if (!makeroom(added, Room::insert)) {
        showerror(text::nomemory);
        return;
    }
    const wchar_t terminator = 0;
    wide.append(&terminator, sizeof terminator);
    // EM_SETTEXTEX puts UTF-16 in place of the selection only and keeps it on the undo list as
    // one step (stream-in with SFF_SELECTION replaces the whole text in plain-text mode).
    SETTEXTEX how{ST_SELECTION | ST_KEEPUNDO, 1200};
    SendMessageW(editorcontrol, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how),
                 reinterpret_cast<LPARAM>(wide.data()));
    SendMessageW(editorcontrol, EM_SCROLLCARET, 0, 0);
}

void MainWindow::onundo() {
    if (SendMessageW(editorcontrol, EM_CANUNDO, 0, 0) || pastcontrols.empty()) {
        walkinghistory = true;
        bool undone = SendMessageW(editorcontrol, EM_UNDO, 0, 0) != 0;
        if (undone && !futurecontrols.empty()) ++redoable;
        walkinghistory = false;
        // The control leaves its flag as the save cleared it, though the text is no longer the
        // saved one; nothing here remembers what was saved, so any step marks the note.
        if (undone) setmodified(true);
        return;
    }
    // Back over a Replace All that made a control of its own: the one before it, as it was.
    futurecontrols.push_back(editorcontrol);
    HWND earlier = pastcontrols.back();
    pastcontrols.pop_back();
    redoable = 0;
    showeditor(earlier);
    setmodified(true);
}

void MainWindow::onredo() {
    // The shown control's own redo list may still hold steps from before the Replace All that
    // follows it; only the ones undone since it came back are this history's.
    bool own =
        futurecontrols.empty() ? SendMessageW(editorcontrol, EM_CANREDO, 0, 0) != 0 : redoable > 0;
    if (own || futurecontrols.empty()) {
        walkinghistory = true;
        bool redone = SendMessageW(editorcontrol, EM_REDO, 0, 0) != 0;
        if (redone && redoable > 0) --redoable;
        walkinghistory = false;
        if (redone) setmodified(true);
        return;
    }
    pastcontrols.push_back(editorcontrol);
    HWND later = futurecontrols.back();
    futurecontrols.pop_back();
    showeditor(later);
    setmodified(true);
}

void MainWindow::oncut() {
    // A read-only note keeps its text whichever control's version holds it.
    if (!writableeditor()) return;
    SendMessageW(editorcontrol, WM_CUT, 0, 0);
}

void MainWindow::oncopy() {
    SendMessageW(editorcontrol, WM_COPY, 0, 0);
}

void MainWindow::ondelete() {
    SendMessageW(editorcontrol, WM_CLEAR, 0, 0);
}

void MainWindow::onselectall() {
    SendMessageW(editorcontrol, EM_SETSEL, 0, -1);
}

void MainWindow::onchoosefont() {
    std::wstring face;
    int size = 0;
    if (!pickfont(window, face, size)) return;
    writefontsettings(face, size);
    setfont(makeeditorfont(face, size, dpi));
}

void MainWindow::ontimedate() {
    if (!writableeditor()) return;
    wchar_t time[64] = L"", date[128] = L"";
    GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, nullptr, nullptr, time, 64);
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, 128);
    std::wstring stamp = time;
    stamp += L' ';
    stamp += date;
    if (!fitsinplaceofselection(editorcontrol, static_cast<LONG>(stamp.size()))) {
        MessageBeep(MB_OK);
        return;
    }
    SendMessageW(editorcontrol, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(stamp.c_str()));
    SendMessageW(editorcontrol, EM_SCROLLCARET, 0, 0);
}

void MainWindow::onclearclipboard() {
    clearclipboardatend = !clearclipboardatend;
    writesetting(Setting::clearclipboard, {clearclipboardatend ? 1u : 0u, L""});
}

void MainWindow::clearownclipboard() {
    if (clearclipboardatend)
        emptyownclipboard();
    else
        ownclipboard = 0;
}

void MainWindow::emptyownclipboard() {
    DWORD own = ownclipboard;
    ownclipboard = 0;
    // Another program's copy since then has a newer number and is left alone. What a clipboard
    // history or another program took while the note was open is out of reach.
    if (own == 0 || GetClipboardSequenceNumber() != own) return;
    UniqueClipboard clipboard(OpenClipboard(window) != FALSE);
    if (clipboard && GetClipboardSequenceNumber() == own) EmptyClipboard();
}
