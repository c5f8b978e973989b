// The whole-file operations and path splitting of the seam on Win32: copy, replace in one step,
// delete, the existence test and the directory part. Paths arrive in UTF-8 (widen.h).
#include <windows.h>

#include "faults.h"
#include "os.h"
#include "widen.h"

bool copywritable(const char* source, const char* destination) {
    if (fileoperationfails()) return false;
    WidePath to(destination);
    if (!CopyFileW(WidePath(source).get(), to.get(), FALSE)) return false;
    // CopyFileW carries a read-only attribute over, and a read-only carrier could not be saved
    // into again.
    DWORD attributes = GetFileAttributesW(to.get());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(to.get(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    return true;
}

bool replacefile(const char* source, const char* destination) {
    if (fileoperationfails()) return false;
    WidePath from(source), to(destination);
    // Windows refuses to move onto a read-only file (Wine lets it through), and the file that
    // takes its place would not be read-only: clear the attribute just for the move and set it
    // again on whatever then holds the name.
    DWORD attributes = GetFileAttributesW(to.get());
    bool readonly = attributes != INVALID_FILE_ATTRIBUTES &&
                    !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                    (attributes & FILE_ATTRIBUTE_READONLY);
    if (readonly && !SetFileAttributesW(to.get(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY)))
        return false;
    bool moved = false;
    // A destination someone holds open without delete sharing (a virus scanner, an indexer, a
    // carrier whose process is just ending) refuses the move with ERROR_ACCESS_DENIED; an open
    // source refuses it with ERROR_SHARING_VIOLATION. Such holds are brief, so wait a little.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from.get(), to.get(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            moved = true;
            break;
        }
        DWORD error = GetLastError();
        bool inuse = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        if (!inuse || attempt == 20) break;
        Sleep(100);
    }
    if (readonly) {
        DWORD now = GetFileAttributesW(to.get());
        if (now != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesW(to.get(), now | FILE_ATTRIBUTE_READONLY);
    }
    return moved;
}

bool removefile(const char* path) {
    if (fileoperationfails()) return false;
    return DeleteFileW(WidePath(path).get()) != 0;
}

bool fileexists(const char* path) {
    return GetFileAttributesW(WidePath(path).get()) != INVALID_FILE_ATTRIBUTES;
}

size_t dirpartsize(const std::string& path) {
    // In UTF-8 no byte of a character outside ASCII is a separator.
    size_t end = path.find_last_of("\\/:");
    return end == std::string::npos ? 0 : end + 1;
}
