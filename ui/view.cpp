// The View commands (word wrap, the status bar, the zoom) and the status bar's texts.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <climits>
#include <cstdio>
#include <vector>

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

LONG send(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return static_cast<LONG>(SendMessageA(window, message, wparam, lparam));
}

bool isbreak(HWND editor, LONG position) {
    char piece[4] = {};
    TEXTRANGEA range{{position, position + 1}, piece};
    send(editor, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    return piece[0] == '\r';
}

// The start of the paragraph holding position: back along the control's rows (wrapped rows
// count there) until one follows a line break.
LONG paragraphstart(HWND editor, LONG position) {
    LONG row = send(editor, EM_EXLINEFROMCHAR, 0, position);
    LONG start = send(editor, EM_LINEINDEX, static_cast<WPARAM>(row), 0);
    while (row > 0 && start > 0 && !isbreak(editor, start - 1))
        start = send(editor, EM_LINEINDEX, static_cast<WPARAM>(--row), 0);
    return start < 0 ? 0 : start;
}

// How many line breaks lie in [from, to). A break is one position and the byte 0x0D, which no
// double-byte character of the ANSI code page holds.
LONG countbreaks(HWND editor, LONG from, LONG to) {
    const LONG chunk = 0x10000;
    std::vector<char> buffer(static_cast<size_t>(chunk) * 2 + 2);
    LONG count = 0;
    for (LONG at = from; at < to; at += chunk) {
        LONG end = to - at < chunk ? to : at + chunk;
        TEXTRANGEA range{{at, end}, buffer.data()};
        LONG bytes = send(editor, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
        for (LONG i = 0; i < bytes; ++i)
            count += buffer[static_cast<size_t>(i)] == '\r';
    }
    return count;
}

int clampzoom(int percent) {
    return percent < leastzoom ? leastzoom : percent > mostzoom ? mostzoom : percent;
}

}  // namespace

void MainWindow::createview() {
    wordwrap = readsetting("wordwrap", 1) != 0;
    bool shown = readsetting("statusbar", 1) != 0;
    statusbar = CreateWindowExA(0, STATUSCLASSNAMEA, nullptr,
                                WS_CHILD | SBARS_SIZEGRIP | (shown ? WS_VISIBLE : 0), 0, 0, 0, 0,
                                window, nullptr, GetModuleHandleA(nullptr), nullptr);
    // Line width 0 wraps at the window's edge; 1 (with no device) turns wrapping off.
    send(editorcontrol, EM_SETTARGETDEVICE, 0, wordwrap ? 0 : 1);
    zoom = clampzoom(static_cast<int>(readsetting("zoom", 100)));
    if (zoom != 100) send(editorcontrol, EM_SETZOOM, static_cast<WPARAM>(zoom), 100);
    RECT client{};
    GetClientRect(window, &client);
    layout(client.right, client.bottom);
}

void MainWindow::layout(int width, int height) {
    int bar = 0;
    if (statusbar && IsWindowVisible(statusbar)) {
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
    writesetting("wordwrap", wordwrap ? 1 : 0);
    send(editorcontrol, EM_SCROLLCARET, 0, 0);
    updatestatus();
}

void MainWindow::onstatusbar() {
    bool shown = !IsWindowVisible(statusbar);
    ShowWindow(statusbar, shown ? SW_SHOW : SW_HIDE);
    writesetting("statusbar", shown ? 1 : 0);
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
    writesetting("zoom", static_cast<DWORD>(zoom));
    updatestatus();
}

void MainWindow::viewmenurules(HMENU popup) {
    CheckMenuItem(popup, IDM_WORDWRAP, MF_BYCOMMAND | (wordwrap ? MF_CHECKED : MF_UNCHECKED));
    bool shown = statusbar && IsWindowVisible(statusbar);
    CheckMenuItem(popup, IDM_STATUSBAR, MF_BYCOMMAND | (shown ? MF_CHECKED : MF_UNCHECKED));
    EnableMenuItem(popup, IDM_ZOOMIN, MF_BYCOMMAND | (zoom < mostzoom ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(popup, IDM_ZOOMOUT, MF_BYCOMMAND | (zoom > leastzoom ? MF_ENABLED : MF_GRAYED));
}

bool MainWindow::noteedit(UINT message, WPARAM wparam, LPARAM lparam) {
    CHARRANGE selection{};
    LONG floor = 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    switch (message) {
    case WM_CHAR:
    case WM_IME_CHAR:
    case WM_KEYDOWN: {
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
    (void)lparam;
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
    if (!statusbar || !IsWindowVisible(statusbar)) return;
    statuspending = editing > 0;
    if (statuspending) return;
    CHARRANGE selection{};
    send(editorcontrol, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    LONG caret = selection.cpMax;
    if (selection.cpMin != selection.cpMax) {
        // The caret is at whichever end the selection was drawn to.
        POINT point{};
        if (GetCaretPos(&point)) {
            POINTL at{point.x, point.y};
            if (send(editorcontrol, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&at)) ==
                selection.cpMin)
                caret = selection.cpMin;
        }
    }
    LONG start = paragraphstart(editorcontrol, caret);
    if (!known || changedfrom < knownstart) {
        knownstart = 0;
        knownline = 0;
    }
    if (start >= knownstart)
        knownline += countbreaks(editorcontrol, knownstart, start);
    else
        knownline -= countbreaks(editorcontrol, start, knownstart);
    knownstart = start;
    known = true;
    changedfrom = LONG_MAX;

    char part[64];
    std::snprintf(part, sizeof part, text::statusposition, static_cast<long>(knownline + 1),
                  static_cast<long>(caret - start + 1));
    send(statusbar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(part));
    std::snprintf(part, sizeof part, text::statuszoom, zoom);
    send(statusbar, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(part));
    bool readonly = (GetWindowLongA(editorcontrol, GWL_STYLE) & ES_READONLY) != 0;
    send(statusbar, SB_SETTEXTA, 2, reinterpret_cast<LPARAM>(readonly ? text::statusreadonly : ""));
}
