// file on Win32: a thin wrapper over one CreateFileW handle.
#include "faults.h"
#include "os.h"

#include <windows.h>

#include "handleowner.h"
#include "widen.h"

namespace {

HANDLE os(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

file::file(const char* path, FileMode mode)
    : handle(reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE)) {
    if (fileoperationfails()) return;
    bool write = mode != FileMode::read;
    DWORD access = write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    DWORD share = write ? 0 : FILE_SHARE_READ;
    DWORD disposition = mode == FileMode::create ? OPEN_ALWAYS : OPEN_EXISTING;
    handle = reinterpret_cast<intptr_t>(
        CreateFileW(WidePath(path).get(), access, share, nullptr, disposition, 0, nullptr));
}

file::~file() {
    // Taken over by an owner so that the close keeps GetLastError for a caller who reports it.
    UniqueFile owner(os(handle));
}

bool file::read(void* buffer, uint32_t count) {
    if (fileoperationfails()) return false;
    DWORD done = 0;
    return ReadFile(os(handle), buffer, count, &done, nullptr) && done == count;
}

bool file::write(const void* buffer, uint32_t count) {
    if (fileoperationfails()) return false;
    DWORD done = 0;
    return WriteFile(os(handle), buffer, count, &done, nullptr) && done == count;
}

// SetFilePointer and GetFileSize return all ones both for a failure and for a genuine position
// or size of 0xFFFFFFFF; only the last error tells them apart, and a successful call is not
// obliged to clear it, so it is cleared before each call.
bool file::seek(int32_t offset) {
    if (fileoperationfails()) return false;
    SetLastError(NO_ERROR);
    DWORD r = SetFilePointer(os(handle), offset, nullptr, FILE_BEGIN);
    return r != INVALID_SET_FILE_POINTER || GetLastError() == NO_ERROR;
}

uint32_t file::tell() {
    if (fileoperationfails()) return 0;
    SetLastError(NO_ERROR);
    DWORD r = SetFilePointer(os(handle), 0, nullptr, FILE_CURRENT);
    return r == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR ? 0 : r;
}

uint32_t file::size() {
    if (fileoperationfails()) return 0;
    SetLastError(NO_ERROR);
    DWORD r = GetFileSize(os(handle), nullptr);
    return r == INVALID_FILE_SIZE && GetLastError() != NO_ERROR ? 0 : r;
}

bool file::truncate() {
    if (fileoperationfails()) return false;
    return SetEndOfFile(os(handle)) != 0;
}

bool file::flush() {
    if (fileoperationfails()) return false;
    return FlushFileBuffers(os(handle)) != 0;
}
