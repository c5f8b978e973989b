// Small owners of the operating-system handles that lifecycle/ and ui/ hold: each closes its
// handle when it dies, is movable but not copyable, and knows its kind's empty value.
#pragma once

#include <windows.h>
#include <shellapi.h>

// One owner for one kind of handle. Kind supplies the handle type, its empty value and how to
// close it; the aliases below are the kinds the program uses.
template <class Kind>
class HandleOwner {
public:
    using type = typename Kind::type;

    HandleOwner() = default;
    explicit HandleOwner(type value) : value(value) {}
    // The destructor keeps GetLastError as it was: an owner often dies on the path that is
    // about to report the error of the call that failed.
    ~HandleOwner() { close(); }
    HandleOwner(const HandleOwner&) = delete;
    HandleOwner& operator=(const HandleOwner&) = delete;
    HandleOwner(HandleOwner&& other) noexcept : value(other.release()) {}
    HandleOwner& operator=(HandleOwner&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    type get() const { return value; }
    explicit operator bool() const { return value != Kind::empty(); }
    // Closes what is held (if anything) and takes value.
    void reset(type replacement = Kind::empty()) {
        close();
        value = replacement;
    }
    // Gives the handle up without closing it; the owner is empty afterwards.
    type release() {
        type out = value;
        value = Kind::empty();
        return out;
    }
    // For calls that return a handle through a pointer (RegOpenKeyExA and the like): closes what
    // is held first. Only a call that succeeded may leave something other than empty there.
    type* put() {
        reset();
        return &value;
    }

private:
    void close() {
        if (value == Kind::empty()) return;
        DWORD error = GetLastError();
        Kind::close(value);
        SetLastError(error);
        value = Kind::empty();
    }

    type value = Kind::empty();
};

// CreateFileA reports failure as INVALID_HANDLE_VALUE, not null.
struct FileHandleKind {
    using type = HANDLE;
    static HANDLE empty() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { CloseHandle(h); }
};
// Process, thread and event handles, which are null when there is none.
struct KernelHandleKind {
    using type = HANDLE;
    static HANDLE empty() { return nullptr; }
    static void close(HANDLE h) { CloseHandle(h); }
};
// Filled only when the registry call returns ERROR_SUCCESS.
struct RegistryKeyKind {
    using type = HKEY;
    static HKEY empty() { return nullptr; }
    static void close(HKEY h) { RegCloseKey(h); }
};
// WM_SETFONT does not take the font over: its owner must outlive every control using it.
struct FontKind {
    using type = HFONT;
    static HFONT empty() { return nullptr; }
    static void close(HFONT h) { DeleteObject(h); }
};
// A menu attached to a window dies with the window; only a detached menu needs an owner.
struct MenuKind {
    using type = HMENU;
    static HMENU empty() { return nullptr; }
    static void close(HMENU h) { DestroyMenu(h); }
};

using UniqueFile = HandleOwner<FileHandleKind>;
using UniqueHandle = HandleOwner<KernelHandleKind>;
using UniqueKey = HandleOwner<RegistryKeyKind>;
using UniqueFont = HandleOwner<FontKind>;
using UniqueMenu = HandleOwner<MenuKind>;

// A list of dropped files (WM_DROPFILES) is the receiver's to free once it has read the names.
struct DropKind {
    using type = HDROP;
    static HDROP empty() { return nullptr; }
    static void close(HDROP h) { DragFinish(h); }
};
// A memory block locked with GlobalLock, held by its handle: the owner unlocks it, it does not
// free it (the clipboard's blocks stay the clipboard's).
struct GlobalLockKind {
    using type = HGLOBAL;
    static HGLOBAL empty() { return nullptr; }
    static void close(HGLOBAL h) { GlobalUnlock(h); }
};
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

using UniqueDrop = HandleOwner<DropKind>;
using UniqueGlobalLock = HandleOwner<GlobalLockKind>;
using UniqueClipboard = HandleOwner<ClipboardKind>;
using UniqueWindowDC = HandleOwner<WindowDCKind>;
