// The About box and the Hyperlink control it shows its addresses with.
#include "about.h"

#include <cstring>
#include <new>

#include "../container/win32/widen.h"
#include "../lifecycle/handles.h"
#include "language.h"
#include "resource.h"
#include "version.h"

LinkShellExecute linkshellexecute = ShellExecuteExW;

namespace {

// Backslash and braces are part of the name.
const wchar_t linkpropertyname[] =
    L"_Hyperlink_Object_Pointer_\\{AFEED740-CC6D-47c5-831D-9848FD916EEF}";
const COLORREF linkcolour = 0x00FF0000;
const COLORREF visitedcolour = 0x00800080;

ATOM linkatom = 0;
int linkcount = 0;
// Made by the first link attached and deleted with the last one's control.
UniqueFont underlinefont;
// The system's cursor, shared and never destroyed.
HCURSOR handcursor = nullptr;

LPCWSTR linkproperty() {
    return MAKEINTRESOURCEW(linkatom);
}

}  // namespace

void registerlinkatom() {
    linkatom = GlobalAddAtomW(linkpropertyname);
}

void releaselinkatom() {
    if (linkatom) GlobalDeleteAtom(linkatom);
    linkatom = 0;
}

Hyperlink::~Hyperlink() = default;

bool Hyperlink::attach(HWND dialog, int id, const char* target) {
    return attach(GetDlgItem(dialog, id), target);
}

bool Hyperlink::attach(HWND control, const char* target) {
    if (!seturl(target)) return false;

    // The parent keeps its old procedure in the same property name the links use; a second link
    // on the same parent must not subclass it again, or the saved procedure would be our own.
    HWND parent = GetParent(control);
    if (parent) {
        WNDPROC current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(parent, GWLP_WNDPROC));
        if (current != parentproc) {
            SetPropW(parent, linkproperty(), reinterpret_cast<HANDLE>(current));
            SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(parentproc));
        }
    }

    // A static control only sees the mouse with SS_NOTIFY.
    SetWindowLongW(control, GWL_STYLE, GetWindowLongW(control, GWL_STYLE) | SS_NOTIFY);
    savedfont = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));

    if (linkcount == 0) {
        LOGFONTW font = {};
        GetObjectW(savedfont, sizeof font, &font);
        font.lfUnderline = TRUE;
        underlinefont.reset(CreateFontIndirectW(&font));
        handcursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32649));
        if (!handcursor) handcursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    }
    ++linkcount;

    savedproc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC));
    SetPropW(control, linkproperty(), reinterpret_cast<HANDLE>(this));
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(linkproc));
    return true;
}

bool Hyperlink::seturl(const char* target) {
    url.reset();
    std::size_t length = std::strlen(target);
    url.reset(new (std::nothrow) char[length + 1]);
    if (!url) return false;
    std::memcpy(url.get(), target, length + 1);
    return true;
}

void Hyperlink::open() {
    std::wstring target = widen(url.get());
    SHELLEXECUTEINFOW request = {};
    request.cbSize = sizeof request;
    request.lpVerb = L"open";
    request.lpFile = target.c_str();
    request.nShow = SW_SHOWNORMAL;
    linkshellexecute(&request);
    visited = TRUE;
}

void Hyperlink::onenter() {}

void Hyperlink::onleave() {}

int Hyperlink::attachedcount() {
    return linkcount;
}

HFONT Hyperlink::sharedunderlinefont() {
    return underlinefont.get();
}

HCURSOR Hyperlink::sharedcursor() {
    return handcursor;
}

Hyperlink* Hyperlink::fromcontrol(HWND control) {
    return static_cast<Hyperlink*>(GetPropW(control, linkproperty()));
}

void Hyperlink::togglefocusrect(HWND control) {
    HWND parent = GetParent(control);
    if (!parent) return;
    // Drawn one pixel outside the control on the parent, so that the text is not covered; drawing
    // it again with XOR removes it.
    RECT frame;
    GetWindowRect(control, &frame);
    InflateRect(&frame, 1, 1);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&frame), 2);
    UniqueWindowDC dc(WindowDC{parent, GetDC(parent)});
    DrawFocusRect(dc.get().dc, &frame);
}

// The procedures are function-try-blocks: no exception may unwind through the system's code that
// calls them, and none of their work is worth more than going on.
LRESULT CALLBACK Hyperlink::parentproc(HWND window, UINT message, WPARAM wparam,
                                       LPARAM lparam) try {
    WNDPROC previous = reinterpret_cast<WNDPROC>(GetPropW(window, linkproperty()));
    switch (message) {
    case WM_DESTROY:
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropW(window, linkproperty());
        break;
    case WM_CTLCOLORSTATIC:
        if (Hyperlink* link = fromcontrol(reinterpret_cast<HWND>(lparam))) {
            // The dialog picks the brush and background; only the text colour is ours.
            LRESULT answer = CallWindowProcW(previous, window, message, wparam, lparam);
            SetTextColor(reinterpret_cast<HDC>(wparam), link->visited ? visitedcolour : linkcolour);
            return answer;
        }
        break;
    }
    return CallWindowProcW(previous, window, message, wparam, lparam);
} catch (...) {
    return 0;
}

LRESULT CALLBACK Hyperlink::linkproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) try {
    Hyperlink* link = fromcontrol(window);
    switch (message) {
    case WM_DESTROY: {
        WNDPROC previous = link->savedproc;
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(link->savedfont), FALSE);
        // The last link gone takes the shared font with it; the cursor is the system's and is
        // only forgotten.
        if (--linkcount <= 0) {
            underlinefont.reset();
            handcursor = nullptr;
        }
        RemovePropW(window, linkproperty());
        return CallWindowProcW(previous, window, message, wparam, lparam);
    }
    case WM_SETFOCUS:
        link->onenter();
        link->togglefocusrect(window);
        return 0;
    case WM_KILLFOCUS:
        link->onleave();
        link->togglefocusrect(window);
        return 0;
    case WM_SETCURSOR:
        SetCursor(handcursor);
        return TRUE;
    case WM_KEYUP:
        if (wparam != VK_SPACE) break;
        link->open();
        return 0;
    case WM_LBUTTONUP:
        link->open();
        return 0;
    case WM_MOUSEMOVE:
        if (!link->hovering) {
            // The capture tells us when the pointer leaves: the moves outside keep arriving here.
            link->hovering = TRUE;
            SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(underlinefont.get()), FALSE);
            InvalidateRect(window, nullptr, FALSE);
            link->onenter();
            SetCapture(window);
        } else {
            // Read unsigned, so that a pointer left of or above the control (negative while the
            // capture is held) lands far outside on the right or below.
            LONG x = LOWORD(lparam);
            LONG y = HIWORD(lparam);
            RECT client;
            GetClientRect(window, &client);
            if (!(client.left <= x && x < client.right && client.top <= y && y < client.bottom)) {
                ReleaseCapture();
            }
        }
        return 0;
    case WM_CAPTURECHANGED:
        link->hovering = FALSE;
        link->onleave();
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(link->savedfont), FALSE);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    return CallWindowProcW(link->savedproc, window, message, wparam, lparam);
} catch (...) {
    return 0;
}

namespace {

// The link objects live as long as the process, so a link opened once stays purple each time the
// box opens again.
INT_PTR CALLBACK aboutproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) try {
    static Hyperlink sitelink;
    static Hyperlink issueslink;
    switch (message) {
    case WM_INITDIALOG: {
        // The links open what they show; longer texts are cut to what the buffer holds.
        wchar_t text[128];
        GetDlgItemTextW(dialog, IDC_LINKSITE, text, 128);
        sitelink.attach(dialog, IDC_LINKSITE, narrow(text).c_str());
        GetDlgItemTextW(dialog, IDC_LINKISSUES, text, 128);
        issueslink.attach(dialog, IDC_LINKISSUES, narrow(text).c_str());
        SetDlgItemTextW(dialog, IDC_ABOUTVERSION, L"Hushpad " HUSHPAD_VERSION_WIDE);
        return TRUE;
    }
    case WM_COMMAND:
        // Escape arrives as a command without a control (the box has no Cancel button) and is
        // ignored; OK and Enter come from control 1.
        if (LOWORD(wparam) == IDC_ABOUTOK && lparam != 0) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
} catch (...) {
    return FALSE;
}

}  // namespace

void showabout(HWND owner) {
    dialogbox(IDD_ABOUT, owner, aboutproc, 0);
}
