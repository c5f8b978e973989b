// The View commands (word wrap, the status bar, the zoom) and the status bar's texts.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <climits>
#include <cwchar>

#include "../container/os.h"
#include "../lifecycle/messages.h"
#include "fontsettings.h"
#include "mainwindow.h"
#include "resource.h"

namespace {

const int zoomstep = 10;
const int leastzoom = 10;
const int mostzoom = 500;
// Widths of the zoom and read-only parts, at the right of the bar.
const int zoomwidth = 60;
const int readonlywidth = 60;
// The wait after the last request before the bar is updated. SB_SETTEXT paints the bar at once,
// which under Wine cost typing at the end of the largest note about 1.3 ms a key, a fifth of the
// key's time; the timer's message comes only once the queue holds no input, so keys that arrive
// faster than this, or faster than they are handled, update it once.
const UINT statusdelay = USER_TIMER_MINIMUM;

LONG send(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return static_cast<LONG>(SendMessageW(window, message, wparam, lparam));
}

// The line breaks in [from, to) are counted into count, and the position just after the last
// of them goes to after (left alone when there is none). A break is one position, a CR; every
// other UTF-16 unit is one position too.
void scanbreaks(HWND editor, LONG from, LONG to, LONG& count, LONG& after) {
    // On the stack: the bar follows a paste or a typed key, and running out of memory there
    // would report a failure of an edit that has succeeded. It holds note text, so it is wiped.
    const LONG chunk = 0x2000;
    wchar_t buffer[chunk + 1];
    LONG most = 0;
    for (LONG at = from; at < to; at += chunk) {
        LONG end = to - at < chunk ? to : at + chunk;
        TEXTRANGEW range{{at, end}, buffer};
        LONG units = send(editor, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
        if (units > most) most = units;
        for (LONG i = 0; i < units; ++i) {
            if (buffer[i] == L'\r') {
                ++count;
                after = at + i + 1;
            }
        }
    }
    securewipe(buffer, static_cast<size_t>(most + 1) * sizeof(wchar_t));
}

// The start of the paragraph holding position: read backwards until a line break.
LONG paragraphstart(HWND editor, LONG position) {
    const LONG step = 1024;
    for (LONG to = position; to > 0;) {
        LONG from = to > step ? to - step : 0;
        LONG count = 0, after = -1;
        scanbreaks(editor, from, to, count, after);
        if (after >= 0) return after;
        to = from;
    }
    return 0;
}

// Sets the text of part unless it already shows it: each setting repaints the bar.
void setpart(HWND bar, int part, const wchar_t* text) {
    wchar_t shown[64] = {};
    LONG length = LOWORD(send(bar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(part), 0));
    if (length < static_cast<LONG>(sizeof shown / sizeof *shown)) {
        send(bar, SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(shown));
        if (std::wcscmp(shown, text) == 0) return;
    }
    send(bar, SB_SETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text));
}

int clampzoom(int percent) {
    return percent < leastzoom ? leastzoom : percent > mostzoom ? mostzoom : percent;
}

}  // namespace

void MainWindow::createview() {
    wordwrap = readsetting(Setting::wordwrap).number != 0;
    bool shown = readsetting(Setting::statusbar).number != 0;
    statusbar = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr,
                                WS_CHILD | SBARS_SIZEGRIP | (shown ? WS_VISIBLE : 0), 0, 0, 0, 0,
                                window, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Line width 0 wraps at the window's edge; 1 (with no device) turns wrapping off.
    send(editorcontrol, EM_SETTARGETDEVICE, 0, wordwrap ? 0 : 1);
    zoom = clampzoom(static_cast<int>(readsetting(Setting::zoom).number));
    if (zoom != 100) send(editorcontrol, EM_SETZOOM, static_cast<WPARAM>(zoom), 100);
    RECT client{};
    GetClientRect(window, &client);
    layout(client.right, client.bottom);
}

bool MainWindow::barshown() const {
    return statusbar && (GetWindowLongW(statusbar, GWL_STYLE) & WS_VISIBLE);
}

// The editor gets its final height before the note's text goes in: Wine lays the whole text out
// again whenever the control's size changes, seconds for the largest note.
void MainWindow::layout(int width, int height) {
    int bar = 0;
    if (barshown()) {
        // The bar places itself at the bottom of its parent on WM_SIZE.
        send(statusbar, WM_SIZE, 0, 0);
        RECT own{};
        GetWindowRect(statusbar, &own);
        bar = own.bottom - own.top;
        int edges[] = {width - zoomwidth - readonlywidth, width - readonlywidth, -1};
        for (int& edge : edges)
            if (edge < 0 && edge != -1) edge = 0;
        edges[2] = -1;
        send(statusbar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
        updatestatus();
    }
    MoveWindow(editorcontrol, 0, 0, width, height > bar ? height - bar : 0, TRUE);
}

void MainWindow::onwordwrap() {
    wordwrap = !wordwrap;
    send(editorcontrol, EM_SETTARGETDEVICE, 0, wordwrap ? 0 : 1);
    writesetting(Setting::wordwrap, {wordwrap ? 1u : 0u, L""});
    send(editorcontrol, EM_SCROLLCARET, 0, 0);
    updatestatus();
}

void MainWindow::onstatusbar() {
    bool shown = !barshown();
    ShowWindow(statusbar, shown ? SW_SHOW : SW_HIDE);
    writesetting(Setting::statusbar, {shown ? 1u : 0u, L""});
    RECT client{};
    GetClientRect(window, &client);
    layout(client.right, client.bottom);
}

void MainWindow::onzoomin() {
    setzoom(zoom + zoomstep);
}

void MainWindow::onzoomout() {
    setzoom(zoom - zoomstep);
}

void MainWindow::onzoomreset() {
    setzoom(100);
}

void MainWindow::onwheelzoom(int delta) {
    wheelrest += delta;
    int notches = wheelrest / WHEEL_DELTA;
    wheelrest %= WHEEL_DELTA;
    if (notches) setzoom(zoom + notches * zoomstep);
}

void MainWindow::setzoom(int percent) {
    zoom = clampzoom(percent);
    // 0/0 is the control's own way back to no zoom at all.
    if (zoom == 100)
        send(editorcontrol, EM_SETZOOM, 0, 0);
    else
        send(editorcontrol, EM_SETZOOM, static_cast<WPARAM>(zoom), 100);
    writesetting(Setting::zoom, {static_cast<DWORD>(zoom), L""});
    updatestatus();
}

void MainWindow::noteselection(const CHARRANGE& selection) {
    if (selection.cpMin == selection.cpMax) {
        selectionanchor = selectionend = selection.cpMin;
        return;
    }
    // The end that moves is the one away from where the selection was started (Shift+arrows, a
    // drag); a selection made whole at once (Select All, a double click, a match) ends at its end.
    if (selection.cpMin == selectionanchor)
        selectionend = selection.cpMax;
    else if (selection.cpMax == selectionanchor)
        selectionend = selection.cpMin;
    else {
        selectionanchor = selection.cpMin;
        selectionend = selection.cpMax;
    }
}

bool MainWindow::canzoomin() const {
    return zoom < mostzoom;
}

bool MainWindow::canzoomout() const {
    return zoom > leastzoom;
}

bool MainWindow::noteedit(UINT message, WPARAM wparam, LPARAM) {
    CHARRANGE selection{};
    LONG floor = 0;
    switch (message) {
    case WM_CHAR:
    case WM_IME_CHAR:
    case WM_KEYDOWN: {
        bool control = GetKeyState(VK_CONTROL) < 0;
        if (message == WM_KEYDOWN && wparam != VK_BACK && wparam != VK_DELETE &&
            wparam != VK_RETURN && !(control && (wparam == 'X' || wparam == 'Z' || wparam == 'Y')))
            return false;
        send(editorcontrol, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
        bool back = wparam == VK_BACK || (message == WM_CHAR && wparam == 0x7F);
        bool undo = message == WM_KEYDOWN && control && (wparam == 'Z' || wparam == 'Y');
        // Ctrl+Backspace takes a word, which may reach back over a line break.
        floor = undo || (back && control) ? 0 : back ? selection.cpMin - 1 : selection.cpMin;
        break;
    }
    case EM_REPLACESEL:
    case WM_CUT:
    case WM_CLEAR:
    case WM_PASTE:
        send(editorcontrol, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
        floor = selection.cpMin;
        break;
    case EM_SETTEXTEX:
        if (reinterpret_cast<const SETTEXTEX*>(wparam)->flags & ST_SELECTION) {
            send(editorcontrol, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
            floor = selection.cpMin;
        }
        break;
    case EM_UNDO:
    case WM_UNDO:
    case EM_REDO:
    case WM_SETTEXT:
    case EM_STREAMIN:
        break;
    default:
        return false;
    }
    if (floor < changedfrom) changedfrom = floor;
    return true;
}

LRESULT MainWindow::oneditorchange() {
    // A change no known edit accounts for (a drop, say) may lie anywhere.
    if (editing == 0) {
        changedfrom = 0;
        updatestatus();
    }
    return 0;
}

void MainWindow::updatestatus() {
    // Setting the timer again only moves its time on.
    if (barshown())
        SetTimer(statusbar, reinterpret_cast<UINT_PTR>(this), statusdelay, onstatustimer);
}

void CALLBACK MainWindow::onstatustimer(HWND bar, UINT, UINT_PTR self, DWORD) {
    KillTimer(bar, self);
    reinterpret_cast<MainWindow*>(self)->showstatus();
}

void MainWindow::showstatus() {
    if (!barshown()) return;
    statuspending = editing > 0;
    if (statuspending) return;
    CHARRANGE selection{};
    send(editorcontrol, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    noteselection(selection);
    LONG caret = selectionend;
    if (!known || changedfrom < knownstart) {
        knownstart = 0;
        knownline = 0;
        scannedto = 0;
    } else if (changedfrom < scannedto) {
        scannedto = changedfrom;
    }
    if (caret >= knownstart) {
        // Typing and moving on stay near the last position: only the text between is read.
        LONG from = scannedto > knownstart && scannedto <= caret ? scannedto : knownstart;
        scanbreaks(editorcontrol, from, caret, knownline, knownstart);
    } else {
        LONG back = 0, ignored = 0;
        scanbreaks(editorcontrol, caret, knownstart, back, ignored);
        knownline -= back;
        knownstart = paragraphstart(editorcontrol, caret);
    }
    scannedto = caret;
    known = true;
    changedfrom = LONG_MAX;

    // user32's wsprintfW, not the C library's printf; it takes no size, and the longest text here
    // needs under 64 characters (three numbers of at most 11 characters and the words).
    wchar_t part[96];
    if (selection.cpMin == selection.cpMax)
        wsprintfW(part, text::statusposition, static_cast<long>(knownline + 1),
                  static_cast<long>(caret - knownstart + 1));
    else
        wsprintfW(part, text::statusselection, static_cast<long>(knownline + 1),
                  static_cast<long>(caret - knownstart + 1),
                  static_cast<long>(selection.cpMax - selection.cpMin));
    setpart(statusbar, 0, part);
    wsprintfW(part, text::statuszoom, zoom);
    setpart(statusbar, 1, part);
    bool readonly = !writableeditor();
    setpart(statusbar, 2, readonly ? text::statusreadonly : L"");
}
