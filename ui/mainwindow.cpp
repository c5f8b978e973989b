// The main window: its class, creation and placement, the window procedure, the title, the
// window's own messages and the one command table.
#include "mainwindow.h"

#include <shellapi.h>

#include <exception>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "../lifecycle/handback.h"
#include "../lifecycle/relaunch.h"
#include "../lifecycle/messages.h"
#include "../container/win32/widen.h"
#include "../lifecycle/errorbox.h"
#include "about.h"
#include "capture.h"
#include "editor.h"
#include "finder.h"
#include "fontsettings.h"
#include "language.h"
#include "resource.h"

namespace {

// The window cannot be made; run() tells the user in its own words.
class WindowError : public std::exception {
public:
    explicit WindowError(const char* what) : reason(what) {}
    const char* what() const noexcept override { return reason; }

private:
    const char* reason;
};

const wchar_t classname[] = L"Hushpad::main";
const wchar_t dispatchproperty[] = L"Hushpad::dispatch";
// The outer size of a window without a stored one, in pixels at 96 DPI.
const int defaultwidth = 480;
const int defaultheight = 320;

// What the user is told when a message's work fails with an exception: the save or load error
// where that is what the user asked for, otherwise that memory ran out.
const wchar_t* failuremessage(UINT message, WPARAM wparam) {
    if (message == WM_CLOSE || message == WM_QUERYENDSESSION) return text::saveerror;
    if (message == WM_DROPFILES) return text::loaderror;
    if (message == WM_COMMAND) return MainWindow::failureof(LOWORD(wparam));
    return text::nomemory;
}

bool registerclass(WNDPROC procedure) {
    static WNDCLASSEXW record;
    if (record.cbSize == 0) {
        record.cbSize = sizeof record;
        record.style = CS_HREDRAW | CS_VREDRAW;
        record.lpfnWndProc = procedure;
        record.hInstance = GetModuleHandleW(nullptr);
        record.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
        record.lpszClassName = classname;
    }
    // A second window in the same process finds the class in place; that is not a failure.
    return RegisterClassExW(&record) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

MainWindow::MainWindow(std::unique_ptr<Document> document, std::string program)
    : opendocument(std::move(document)), programpath(std::move(program)) {
    if (!registerclass(dispatch)) throw WindowError("the main window class cannot be registered");
    SealedNote& note = opendocument->note();
    // The menu bar in the chosen language (the class's menu would take the thread's); the
    // window destroys it with itself.
    UniqueMenu bar = loadmenu(IDR_MAINMENU);
    // Files dropped on the window are accepted by its style (what DragAcceptFiles sets), so
    // shell32, loaded at its first use, is not loaded at start-up.
    CreateWindowExW(WS_EX_OVERLAPPEDWINDOW | WS_EX_ACCEPTFILES, classname, nullptr,
                    WS_OVERLAPPEDWINDOW, 0, 0, defaultwidth, defaultheight, nullptr, bar.get(),
                    GetModuleHandleW(nullptr), this);
    if (!window) throw WindowError("the main window cannot be created");
    bar.release();
    applycapturesetting(window);
    // The DPI is the window's own, known once it exists. A stored size stays as it was saved:
    // real pixels on the screen it was saved on.
    int width = note.width() ? static_cast<int>(note.width())
                             : MulDiv(defaultwidth, static_cast<int>(dpi), 96);
    int height = note.height() ? static_cast<int>(note.height())
                               : MulDiv(defaultheight, static_cast<int>(dpi), 96);
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    {
        Plaintext text;
        opendocument->taketext(text);
        filleditor(text);
    }
    setmodified(false);
    settitle(text::newdocumentname);
    if (note.maximized()) {
        ShowWindow(window, SW_MAXIMIZE);
    } else {
        centrewindow(GetDesktopWindow(), window);
        ShowWindow(window, SW_SHOW);
    }
    if (note.readonly()) setreadonly(true);
}

MainWindow::~MainWindow() {
    if (window && IsWindow(window)) {
        // Only reached when the object goes while its window is still up (a test, or a failed
        // start): cut the link first so that the window's last messages do not reach a dead
        // object and no quit message is posted for a loop that is not running.
        RemovePropW(window, dispatchproperty);
        DestroyWindow(window);
    }
    if (editorfont && IsWindow(editorcontrol)) SendMessageW(editorcontrol, WM_SETFONT, 0, FALSE);
}

HWND MainWindow::handle() const {
    return window;
}

HWND MainWindow::editor() const {
    return editorcontrol;
}

Document& MainWindow::document() {
    return *opendocument;
}

void MainWindow::settitle(const wchar_t* name) {
    titletext = nullptr;
    titlename = name ? name : widen(opendocument->path());
    showtitle();
}

void MainWindow::settitle(const text::Text& name) {
    titletext = &name;
    showtitle();
}

void MainWindow::showtitle() {
    titlemarked = modified();
    std::wstring title = titlemarked ? text::modifiedmark : L"";
    title += text::titleprefix;
    if (titletext)
        title += *titletext;
    else
        title += titlename;
    if (opendocument->note().readonly()) title += text::readonlymark;
    SetWindowTextW(window, title.c_str());
}

void MainWindow::followmodified() {
    if (modified() != titlemarked) showtitle();
}

LRESULT CALLBACK MainWindow::dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) {
        auto create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        if (SetPropW(window, dispatchproperty, create->lpCreateParams))
            static_cast<MainWindow*>(create->lpCreateParams)->window = window;
    }
    auto self = static_cast<MainWindow*>(GetPropW(window, dispatchproperty));
    if (!self) return DefWindowProcW(window, message, wparam, lparam);
    // No exception may unwind through the system's code that called us; memory running out is
    // the one that can come, and the window goes on with the user's text as it was.
    try {
        return self->wndproc(message, wparam, lparam);
    } catch (...) {
        showerror(failuremessage(message, wparam));
        return 0;
    }
}

LRESULT MainWindow::wndproc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (Finder::instance().isfindmessage(message))
        return onfindrequest(*reinterpret_cast<const FINDREPLACEW*>(lparam));
    switch (message) {
    case WM_CREATE:
        return oncreate();
    case WM_DESTROY:
        return ondestroy();
    case WM_SIZE:
        return onsize(static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
    case WM_ACTIVATE:
        return onactivate();
    case WM_CLOSE:
        return onclose();
    case WM_QUERYENDSESSION:
        return onqueryendsession();
    case WM_ENDSESSION:
        return onendsession(wparam != FALSE);
    case WM_NOTIFY:
        return onnotify(*reinterpret_cast<const NMHDR*>(lparam));
    case WM_DPICHANGED:
        return ondpichanged(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
    case WM_COMMAND:
        if (HIWORD(wparam) == EN_CHANGE && reinterpret_cast<HWND>(lparam) == editorcontrol) {
            onhistorychange();
            followmodified();
            return oneditorchange();
        }
        return oncommand(LOWORD(wparam));
    case WM_INITMENUPOPUP:
        return oninitmenupopup(reinterpret_cast<HMENU>(wparam));
    case WM_DROPFILES:
        // A locked window takes nothing in; the drop is let go.
        if (locked) {
            DragFinish(reinterpret_cast<HDROP>(wparam));
            return 0;
        }
        return ondropfiles(reinterpret_cast<HDROP>(wparam));
    case WM_TIMER:
        return ontimer(wparam);
    case WM_COPYDATA:
        return oncopydata(*reinterpret_cast<const COPYDATASTRUCT*>(lparam));
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

LRESULT MainWindow::oncreate() {
    settitle(nullptr);
    SendMessageW(window, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(
                     LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_HUSHPAD))));
    createeditor();
    std::wstring face;
    int size = 0;
    readfontsettings(face, size);
    dpi = windowdpi(window);
    setfont(makeeditorfont(face, size, dpi));
    createview();
    startidlelock();
    RedrawWindow(editorcontrol, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return 0;
}

LRESULT MainWindow::ondestroy() {
    clearownclipboard();
    PostQuitMessage(0);
    return 0;
}

LRESULT MainWindow::onsize(int width, int height) {
    layout(width, height);
    return 0;
}

LRESULT MainWindow::onactivate() {
    SetFocus(editorcontrol);
    return 0;
}

LRESULT MainWindow::onclose() {
    // A locked note has nothing unsaved: the carrier holds it as it stands.
    if (locked || querysave()) {
        Finder::instance().forget();
        DestroyWindow(window);
    }
    return 0;
}

LRESULT MainWindow::onqueryendsession() {
    return locked || querysave() ? TRUE : FALSE;
}

LRESULT MainWindow::onendsession(bool ending) {
    // The process may be ended as soon as this returns, so the close happens here, without
    // asking again: the window goes, the note is wiped with the document, and a temporary
    // copy hands back so that it is erased. The loop's end then finds all of it done.
    if (ending) {
        Finder::instance().forget();
        DestroyWindow(window);
        // A lock's prompt is still using the document, which holds no clear text now.
        if (!locked) opendocument.reset();
        handback();
    }
    return 0;
}

LRESULT MainWindow::onnotify(const NMHDR& header) {
    if (header.code == EN_MSGFILTER) {
        auto& filter = reinterpret_cast<const MSGFILTER&>(header);
        if (filter.msg == WM_RBUTTONDOWN) {
            POINT point{LOWORD(filter.lParam), HIWORD(filter.lParam)};
            showcontextmenu(point);
            return 1;
        }
    } else if (header.code == EN_SELCHANGE) {
        // Every change of the selection, not only the ones the bar gets to show, tells which of
        // its ends moves.
        noteselection(reinterpret_cast<const SELCHANGE&>(header).chrg);
        updatestatus();
    } else if (header.code == EN_LINK) {
        auto& link = reinterpret_cast<const ENLINK&>(header);
        if (link.msg == WM_LBUTTONDOWN) {
            openlink(link.chrg);
            return 1;
        }
    }
    return 0;
}

LRESULT MainWindow::ondpichanged(UINT newdpi, const RECT& suggested) {
    // The face and points come back from the font in use: a choice that could not be stored
    // stays. Points to pixels and back rounds to the same whole points at any DPI above 72.
    LOGFONTW font{};
    if (newdpi && editorfont && GetObjectW(editorfont.get(), sizeof font, &font)) {
        int points = MulDiv(-font.lfHeight, 72, static_cast<int>(dpi));
        UniqueFont scaled = makeeditorfont(font.lfFaceName, points, newdpi);
        // setfont gives the hidden controls of the history the same font.
        setfont(std::move(scaled));
    }
    if (newdpi) dpi = newdpi;
    SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

void MainWindow::onexit() {
    SendMessageW(window, WM_CLOSE, 0, 0);
}

void MainWindow::onabout() {
    showabout(window);
}

void centrewindow(HWND parent, HWND window) {
    RECT outer{}, own{};
    GetWindowRect(parent, &outer);
    GetWindowRect(window, &own);
    int parentwidth = outer.right - outer.left, parentheight = outer.bottom - outer.top;
    int width = own.right - own.left, height = own.bottom - own.top;
    MoveWindow(window, parentwidth / 2 - width / 2, parentheight / 2 - height / 2, width, height,
               TRUE);
}
