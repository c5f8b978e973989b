// The one owner shape for the operating-system handles Hushpad holds on Windows: each owner
// closes its handle when it dies, is movable but not copyable, and knows its kind's empty value.
// container/win32 and cli/win32 use it here; lifecycle/handles.h adds the program's other kinds.
#pragma once

#include <windows.h>

// One owner for one kind of handle. Kind supplies the handle type, its empty value and how to
// close it.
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
    // For calls that return a handle through a pointer (RegOpenKeyExW and the like): closes what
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

// Handles a failed call reports as INVALID_HANDLE_VALUE, not null: CreateFileW, FindFirstFileW.
template <auto closer>
struct InvalidHandleKind {
    using type = HANDLE;
    static HANDLE empty() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { closer(h); }
};

// Handles that are null when there is none: processes, threads, events, and the program's
// registry keys, fonts and menus (lifecycle/handles.h).
template <class Handle, auto closer>
struct NullHandleKind {
    using type = Handle;
    static Handle empty() { return nullptr; }
    static void close(Handle h) { closer(h); }
};

using UniqueFile = HandleOwner<InvalidHandleKind<CloseHandle>>;
using UniqueFind = HandleOwner<InvalidHandleKind<FindClose>>;
using UniqueHandle = HandleOwner<NullHandleKind<HANDLE, CloseHandle>>;
