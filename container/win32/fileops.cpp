// The whole-file operations and path splitting of the seam on Win32: copy, replace in one step,
// delete, the existence test and the directory part.
#include <windows.h>

#include "faults.h"
#include "os.h"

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
    // Windows refuses to move onto a read-only file (Wine lets it through), and the file that
    // takes its place would not be read-only: clear the attribute just for the move and set it
    // again on whatever then holds the name.
    DWORD attributes = GetFileAttributesA(to);
    bool readonly = attributes != INVALID_FILE_ATTRIBUTES &&
                    !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                    (attributes & FILE_ATTRIBUTE_READONLY);
    if (readonly && !SetFileAttributesA(to, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY)))
        return false;
    bool moved = false;
    // A destination someone holds open without delete sharing (a virus scanner, an indexer, a
    // carrier whose process is just ending) refuses the move with ERROR_ACCESS_DENIED; an open
    // source refuses it with ERROR_SHARING_VIOLATION. Such holds are brief, so wait a little.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            moved = true;
            break;
        }
        DWORD error = GetLastError();
        bool inuse = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        if (!inuse || attempt == 20) break;
        Sleep(100);
    }
    if (readonly) {
        DWORD now = GetFileAttributesA(to);
        if (now != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(to, now | FILE_ATTRIBUTE_READONLY);
    }
    return moved;
}

bool removefile(const char* path) {
    if (fileoperationfails()) return false;
    return DeleteFileA(path) != 0;
}

bool fileexists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

size_t dirpartsize(const std::string& path) {
    size_t end = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (c == '\\' || c == '/' || c == ':')
            end = i + 1;
        else if (IsDBCSLeadByte(c) && i + 1 < path.size())
            ++i;
    }
    return end;
}
