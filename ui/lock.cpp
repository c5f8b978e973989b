// The idle lock: the stored time, the watch on input, the timer's tick and the lock itself with
// its passphrase prompt (MainWindow members), and the View items for it and for capture.
#include "lock.h"

#include <cwchar>

#include "../lifecycle/messages.h"
#include "capture.h"
#include "editor.h"
#include "finder.h"
#include "fontsettings.h"
#include "mainwindow.h"
#include "passphrase.h"
#include "resource.h"

namespace {

const UINT_PTR idletimer = 1;
// Often enough that a lock of a few seconds comes on time, seldom enough to cost nothing.
const UINT tickmilliseconds = 500;
// GetTickCount differences hold 49 days; longer times count as that.
const DWORD mostseconds = 0x7FFFFFFF / 1000;

struct InputWatch {
    HHOOK hook = nullptr;
    DWORD last = 0;
    POINT cursor{-1, -1};
};

thread_local InputWatch watch;

bool isinput(const MSG& message) {
    UINT m = message.message;
    if (m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE) {
        // The system also sends a move when a window appears under a cursor that stays put.
        POINT at = message.pt;
        bool moved = at.x != watch.cursor.x || at.y != watch.cursor.y;
        watch.cursor = at;
        return moved;
    }
    return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
           (m >= WM_NCLBUTTONDOWN && m <= WM_NCMBUTTONDBLCLK) ||
           (m >= WM_NCXBUTTONDOWN && m <= WM_NCXBUTTONDBLCLK);
}

LRESULT CALLBACK inputhook(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION && wparam == PM_REMOVE && isinput(*reinterpret_cast<const MSG*>(lparam)))
        watch.last = GetTickCount();
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

struct ModalSearch {
    HWND main;
    bool found;
};

BOOL CALLBACK visitmodal(HWND window, LPARAM context) {
    auto search = reinterpret_cast<ModalSearch*>(context);
    if (window == search->main || !IsWindowVisible(window)) return TRUE;
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (GetWindow(window, GW_OWNER) != search->main || std::wcscmp(name, L"#32768") == 0) {
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

// Later in GetTickCount's circle, within 24 days.
bool later(DWORD a, DWORD b) {
    return static_cast<LONG>(a - b) > 0;
}

}  // namespace

DWORD idlelockseconds() {
    DWORD seconds = readsetting(Setting::idlelock).number;
    return seconds > mostseconds ? mostseconds : seconds;
}

void setidlelockseconds(DWORD seconds) {
    writesetting(Setting::idlelock, {seconds, L""});
}

void watchinput() {
    if (watch.hook) return;
    watch.last = GetTickCount();
    watch.hook = SetWindowsHookExW(WH_GETMESSAGE, inputhook, nullptr, GetCurrentThreadId());
}

DWORD lastinput() {
    return watch.last;
}

bool modalopen(HWND main) {
    if (!IsWindowEnabled(main)) return true;
    ModalSearch search{main, false};
    EnumThreadWindows(GetWindowThreadProcessId(main, nullptr), visitmodal,
                      reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void MainWindow::startidlelock() {
    watchinput();
    setlocktime(idlelockseconds());
}

void MainWindow::setlocktime(DWORD seconds) {
    lockseconds = seconds > mostseconds ? mostseconds : seconds;
    activesince = GetTickCount();
    if (lockseconds)
        SetTimer(window, idletimer, tickmilliseconds, nullptr);
    else
        KillTimer(window, idletimer);
}

LRESULT MainWindow::ontimer(UINT_PTR id) {
    if (id != idletimer || locked || lockseconds == 0) return 0;
    DWORD now = GetTickCount();
    // A note a lock would lose, or that could not be opened again, and a dialog or menu that is
    // open: the time counts from when that ends (the save, the dialog's close).
    if (modified() || !lockable() || modalopen(window)) activesince = now;
    DWORD input = lastinput();
    if (later(input, activesince)) activesince = input;
    if (now - activesince >= lockseconds * 1000) lock();
    return 0;
}

bool MainWindow::lockable() const {
    const SealedNote& note = opendocument->note();
    return !note.isempty() && note.haskey();
}

void MainWindow::lock() {
    locked = true;
    KillTimer(window, idletimer);
    // Nothing of the note stays on the clipboard for whoever comes to the desk.
    emptyownclipboard();
    Finder::instance().forget();
    replaceeditor();
    // Nothing may be typed into the empty editor while the prompt or its message is up.
    EnableWindow(editorcontrol, FALSE);
    opendocument->lock();
    for (;;) {
        Plaintext forms;
        if (!askunlockpassphrase(forms, window)) {
            // Cancel, or the window was closed under the prompt: nothing is unsaved.
            if (IsWindow(window)) DestroyWindow(window);
            return;
        }
        try {
            if (!opendocument->unlock(forms)) {
                // Owned by the window, so that it stays disabled between the prompts.
                MessageBoxW(window, text::wrongpassphrase, text::errorcaption,
                            MB_OK | MB_ICONEXCLAMATION);
                continue;
            }
            WaitCursor waiting;
            Plaintext note;
            opendocument->taketext(note);
            filleditor(note);
        } catch (...) {
            opendocument->lock();
            replaceeditor();
            EnableWindow(editorcontrol, FALSE);
            MessageBoxW(window, text::nomemory, text::errorcaption, MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        break;
    }
    setmodified(false);
    EnableWindow(editorcontrol, TRUE);
    setreadonly(opendocument->note().readonly());
    locked = false;
    SetFocus(editorcontrol);
    setlocktime(lockseconds);
}

void MainWindow::onlockoff() {
    setidlelockseconds(0);
    setlocktime(0);
}

void MainWindow::onlock5() {
    setidlelockseconds(5 * 60);
    setlocktime(5 * 60);
}

void MainWindow::onlock15() {
    setidlelockseconds(15 * 60);
    setlocktime(15 * 60);
}

void MainWindow::onlock60() {
    setidlelockseconds(60 * 60);
    setlocktime(60 * 60);
}

void MainWindow::oncapturehidden() {
    setcapturehidden(!capturehidden());
}
