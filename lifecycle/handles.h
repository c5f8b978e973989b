// Small owners of the operating-system handles that lifecycle/ and ui/ hold: the one owner shape
// of container/win32/handleowner.h (files and kernel handles), and the program's other kinds.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "../container/win32/handleowner.h"

// Filled only when the registry call returns ERROR_SUCCESS.
using UniqueKey = HandleOwner<NullHandleKind<HKEY, RegCloseKey>>;
// WM_SETFONT does not take the font over: its owner must outlive every control using it.
using UniqueFont = HandleOwner<NullHandleKind<HFONT, DeleteObject>>;
// A menu attached to a window dies with the window; only a detached menu needs an owner.
using UniqueMenu = HandleOwner<NullHandleKind<HMENU, DestroyMenu>>;

// A list of dropped files (WM_DROPFILES) is the receiver's to free once it has read the names.
using UniqueDrop = HandleOwner<NullHandleKind<HDROP, DragFinish>>;
// A memory block locked with GlobalLock, held by its handle: the owner unlocks it, it does not
// free it (the clipboard's blocks stay the clipboard's).
using UniqueGlobalLock = HandleOwner<NullHandleKind<HGLOBAL, GlobalUnlock>>;
// The clipboard held open by OpenClipboard: true once the call succeeded. No other window can
// open it meanwhile, so it is closed on every way out.
struct ClipboardKind {
    using type = bool;
    static bool empty() { return false; }
    static void close(bool) { CloseClipboard(); }
};
// GetDC's device context, which goes back to the window it came from (null: the screen).
struct WindowDC {
    HWND window;
    HDC dc;
    bool operator==(const WindowDC& other) const { return dc == other.dc; }
    bool operator!=(const WindowDC& other) const { return dc != other.dc; }
};
struct WindowDCKind {
    using type = WindowDC;
    static WindowDC empty() { return {nullptr, nullptr}; }
    static void close(WindowDC h) { ReleaseDC(h.window, h.dc); }
};

using UniqueClipboard = HandleOwner<ClipboardKind>;
using UniqueWindowDC = HandleOwner<WindowDCKind>;
