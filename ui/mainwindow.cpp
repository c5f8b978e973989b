// The main window: its class, creation and placement, the window procedure, the title, the
// save question, the drop flow and the one command table.
#include "mainwindow.h"

#include <shellapi.h>

#include <stdexcept>
#include <string>

#include "../lifecycle/handback.h"
#include "../lifecycle/startup.h"
#include "about.h"
#include "finder.h"
#include "fontsettings.h"
#include "mainwindowimpl.h"
#include "resource.h"

namespace {

const char classname[] = "Hushpad::main";
const char dispatchproperty[] = "Hushpad::dispatch";
const char titleprefix[] = "Hushpad version 1.40: ";
const char newdocumentname[] = "<新文件>";
const int defaultwidth = 480;
const int defaultheight = 320;

// One row of the command table: menus, the context menu and the accelerators all arrive here
// with the same id, so each command has exactly one place where it runs.
struct Command {
    int id;
    void (*run)(MainWindow& window);
};

void editormessage(MainWindow& window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0)
{
    SendMessageA(window.editor(), message, wparam, lparam);
}

void openfind(MainWindow& window)
{
    CHARRANGE selection{};
    SendMessageA(window.editor(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    Finder::instance().open(window.handle(), window.editor(), selection.cpMin);
}

void choosefont(MainWindow& window)
{
    std::string face;
    int size = 0;
    if (!pickfont(window.handle(), face, size))
        return;
    writefontsettings(face, size);
    window.setfont(makeeditorfont(face, size));
}

const Command commands[] = {
    {IDM_NEW, [](MainWindow& w) { w.newdocument(); }},
    {IDM_SAVE, [](MainWindow& w) { w.save(); }},
    {IDM_SAVEAS, [](MainWindow& w) { w.saveas(false); }},
    {IDM_SAVEASREADONLY, [](MainWindow& w) { w.saveas(true); }},
    {IDM_IMPORTTEXT, [](MainWindow& w) { w.importtext(); }},
    {IDM_EXPORTTEXT, [](MainWindow& w) { w.exporttext(); }},
    {IDM_SETPASSPHRASE, [](MainWindow& w) { w.setpassphrase(); }},
    {IDM_EXIT, [](MainWindow& w) { SendMessageA(w.handle(), WM_CLOSE, 0, 0); }},
    {IDM_UNDO, [](MainWindow& w) { editormessage(w, EM_UNDO); }},
    {IDM_REDO, [](MainWindow& w) { editormessage(w, EM_REDO); }},
    {IDM_CUT, [](MainWindow& w) { editormessage(w, WM_CUT); }},
    {IDM_COPY, [](MainWindow& w) { editormessage(w, WM_COPY); }},
    {IDM_PASTE, [](MainWindow& w) { editormessage(w, WM_PASTE); }},
    {IDM_DELETE, [](MainWindow& w) { editormessage(w, WM_CLEAR); }},
    {IDM_FIND, openfind},
    {IDM_FINDNEXT, [](MainWindow& w) { w.findnext(); }},
    {IDM_CHOOSEFONT, choosefont},
    {IDM_ABOUT, [](MainWindow& w) { showabout(w.handle()); }},
    {IDM_SELECTALL, [](MainWindow& w) { editormessage(w, EM_SETSEL, 0, -1); }},
};

// What the user is told when a message's work fails with an exception: the save or load error
// where that is what the user asked for, otherwise that memory ran out.
const char* failuremessage(UINT message, WPARAM wparam)
{
    if (message == WM_CLOSE || message == WM_QUERYENDSESSION)
        return "儲存檔案錯誤!";
    if (message == WM_DROPFILES)
        return "載入檔案錯誤!";
    if (message == WM_COMMAND) {
        switch (LOWORD(wparam)) {
        case IDM_SAVE:
        case IDM_SAVEAS:
        case IDM_SAVEASREADONLY:
        case IDM_EXPORTTEXT:
            return "儲存檔案錯誤!";
        case IDM_IMPORTTEXT:
            return "載入檔案錯誤!";
        }
    }
    return "記憶體不足!";
}

bool registerclass()
{
    static WNDCLASSEXA record;
    if (record.cbSize == 0) {
        record.cbSize = sizeof record;
        record.style = CS_HREDRAW | CS_VREDRAW;
        record.lpfnWndProc = MainWindow::dispatch;
        record.hInstance = GetModuleHandleA(nullptr);
        record.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        record.lpszMenuName = MAKEINTRESOURCEA(IDR_MAINMENU);
        record.lpszClassName = classname;
    }
    // A second window in the same process finds the class in place; that is not a failure.
    return RegisterClassExA(&record) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

MainWindow::MainWindow(Document*& document) : impl(new MainWindowImpl)
{
    impl->document = document;
    document = nullptr;
    try {
        if (!registerclass())
            throw std::runtime_error("the main window class cannot be registered");
        SealedNote& note = impl->document->note();
        int width = note.width() ? static_cast<int>(note.width()) : defaultwidth;
        int height = note.height() ? static_cast<int>(note.height()) : defaultheight;
        CreateWindowExA(WS_EX_OVERLAPPEDWINDOW, classname, nullptr, WS_OVERLAPPEDWINDOW, 0, 0,
                        width, height, nullptr, nullptr, GetModuleHandleA(nullptr), this);
        if (!impl->window)
            throw std::runtime_error("the main window cannot be created");
    } catch (...) {
        delete impl->document;
        delete impl;
        throw;
    }
    DragAcceptFiles(impl->window, TRUE);

    SealedNote& note = impl->document->note();
    {
        Plaintext text;
        impl->document->taketext(text);
        seteditortext(text);
    }
    setmodified(false);
    settitle(newdocumentname);
    if (note.maximized()) {
        ShowWindow(impl->window, SW_MAXIMIZE);
    } else {
        centrewindow(GetDesktopWindow(), impl->window);
        ShowWindow(impl->window, SW_SHOW);
    }
    if (note.readonly())
        setreadonly(true);
}

MainWindow::~MainWindow()
{
    if (impl->window && IsWindow(impl->window)) {
        // Only reached when the object goes while its window is still up (a test, or a failed
        // start): cut the link first so that the window's last messages do not reach a dead
        // object and no quit message is posted for a loop that is not running.
        RemovePropA(impl->window, dispatchproperty);
        DestroyWindow(impl->window);
    }
    if (impl->font) {
        if (IsWindow(impl->editor))
            SendMessageA(impl->editor, WM_SETFONT, 0, FALSE);
        DeleteObject(impl->font);
    }
    delete impl->document;
    delete impl;
}

HWND MainWindow::handle() const
{
    return impl->window;
}

HWND MainWindow::editor() const
{
    return impl->editor;
}

Document& MainWindow::document()
{
    return *impl->document;
}

void MainWindow::settitle(const char* name)
{
    std::string title = titleprefix;
    title += name ? name : impl->document->path().c_str();
    if (impl->document->note().readonly())
        title += " [read-only]";
    SetWindowTextA(impl->window, title.c_str());
}

bool MainWindow::querysave()
{
    if (!modified())
        return true;
    switch (MessageBoxA(impl->window, "是否儲存修改?", "Hushpad", MB_YESNOCANCEL)) {
    case IDYES:
        return save();
    case IDNO:
        return true;
    default:
        return false;
    }
}

void MainWindow::oncommand(int id)
{
    for (const Command& command : commands) {
        if (command.id == id) {
            command.run(*this);
            return;
        }
    }
}

void MainWindow::findnext()
{
    Finder& finder = Finder::instance();
    if (!finder.ready()) {
        // Nothing has been asked for yet, so the useful answer to F3 is the question.
        oncommand(IDM_FIND);
        return;
    }
    if (finder.findnext() == -1) {
        MessageBoxA(nullptr, "No more matches.", "Hushpad", MB_OK);
        SendMessageA(impl->editor, EM_SETSEL, 0, 0);
        return;
    }
    CHARRANGE match = finder.match();
    SendMessageA(impl->editor, EM_SETSEL, match.cpMin, match.cpMax);
}

LRESULT CALLBACK MainWindow::dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_CREATE) {
        auto create = reinterpret_cast<CREATESTRUCTA*>(lparam);
        SetPropA(window, dispatchproperty, create->lpCreateParams);
    }
    auto self = static_cast<MainWindow*>(GetPropA(window, dispatchproperty));
    if (!self)
        return DefWindowProcA(window, message, wparam, lparam);
    // No exception may unwind through the system's code that called us; memory running out is
    // the one that can come, and the window goes on with the user's text as it was.
    try {
        return self->wndproc(window, message, wparam, lparam);
    } catch (...) {
        showerror(failuremessage(message, wparam));
        return 0;
    }
}

LRESULT MainWindow::wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (Finder::instance().isfindmessage(message)) {
        auto request = reinterpret_cast<FINDREPLACEA*>(lparam);
        if (request->Flags & FR_FINDNEXT)
            findnext();
        return 0;
    }
    switch (message) {
    case WM_CREATE: {
        impl->window = window;
        settitle(nullptr);
        SendMessageA(window, WM_SETICON, ICON_BIG,
                     reinterpret_cast<LPARAM>(
                         LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_HUSHPAD))));
        createeditor();
        std::string face;
        int size = 0;
        readfontsettings(face, size);
        setfont(makeeditorfont(face, size));
        RedrawWindow(impl->editor, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        MoveWindow(impl->editor, 0, 0, static_cast<short>(LOWORD(lparam)),
                   static_cast<short>(HIWORD(lparam)), TRUE);
        return 0;
    case WM_ACTIVATE:
        SetFocus(impl->editor);
        return 0;
    case WM_CLOSE:
        if (querysave())
            DestroyWindow(window);
        return 0;
    case WM_QUERYENDSESSION:
        // Log-off and shut-down ask as a close does; keeping the note refuses the end.
        return querysave() ? TRUE : FALSE;
    case WM_ENDSESSION:
        // The process may be ended as soon as this returns, so the close happens here, without
        // asking again: the window goes, the note is wiped with the document, and a temporary
        // copy hands back so that it is erased. The loop's end then finds all of it done.
        if (wparam) {
            DestroyWindow(window);
            delete impl->document;
            impl->document = nullptr;
            handback();
        }
        return 0;
    case WM_NOTIFY: {
        auto header = reinterpret_cast<NMHDR*>(lparam);
        if (header->code == EN_MSGFILTER) {
            auto filter = reinterpret_cast<MSGFILTER*>(lparam);
            if (filter->msg == WM_RBUTTONDOWN) {
                POINT point{LOWORD(filter->lParam), HIWORD(filter->lParam)};
                showcontextmenu(point);
                return 1;
            }
        } else if (header->code == EN_LINK) {
            auto link = reinterpret_cast<ENLINK*>(lparam);
            if (link->msg == WM_LBUTTONDOWN) {
                openlink(link->chrg);
                return 1;
            }
        }
        return 0;
    }
    case WM_COMMAND:
        oncommand(LOWORD(wparam));
        return 0;
    case WM_INITMENUPOPUP: {
        auto popup = reinterpret_cast<HMENU>(wparam);
        if (LOWORD(lparam) == 0)
            filemenurules(popup);
        else if (LOWORD(lparam) == 1)
            editmenurules(popup);
        return 0;
    }
    case WM_DROPFILES: {
        auto drop = reinterpret_cast<HDROP>(wparam);
        // A read-only note takes no text from a file, as Import is refused for it.
        if (impl->document->note().readonly()) {
            showerror("檔案是只讀的.");
        } else if (querysave()) {
            char path[MAX_PATH + 1] = {};
            if (DragQueryFileA(drop, 0, path, sizeof path - 1) &&
                streamin(path) == StreamResult::failed)
                showerror("載入檔案錯誤!");
        }
        DragFinish(drop);
        return 0;
    }
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

void centrewindow(HWND parent, HWND window)
{
    RECT outer{}, own{};
    GetWindowRect(parent, &outer);
    GetWindowRect(window, &own);
    int parentwidth = outer.right - outer.left, parentheight = outer.bottom - outer.top;
    int width = own.right - own.left, height = own.bottom - own.top;
    MoveWindow(window, parentwidth / 2 - width / 2, parentheight / 2 - height / 2, width, height,
               TRUE);
}
