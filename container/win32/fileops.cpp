// The carrier's whole-file steps on Win32: copy, replace in one step, delete.
#include <windows.h>

#include "carrierfile.h"
#include "file.h"

bool copywritable(const char* source, const char* destination) {
    if (fileoperationfails()) return false;
    if (!CopyFileA(source, destination, FALSE)) return false;
    // CopyFileA carries a read-only attribute over, and a read-only carrier could not be saved
    // into again.
    DWORD attributes = GetFileAttributesA(destination);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(destination, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    return true;
}

bool replacefile(const char* from, const char* to) {
    if (fileoperationfails()) return false;
    // A destination someone holds open without delete sharing (a virus scanner, an indexer, a
    // carrier whose process is just ending) refuses the move with ERROR_ACCESS_DENIED; an open
    // source refuses it with ERROR_SHARING_VIOLATION. Such holds are brief, so wait a little.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        DWORD error = GetLastError();
        bool inuse = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        if (!inuse || attempt == 20) return false;
        Sleep(100);
    }
}

bool removefile(const char* path) {
    if (fileoperationfails()) return false;
    return DeleteFileA(path) != 0;
}
