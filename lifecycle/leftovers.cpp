// The marks of temporaries in use, and the sweep of the ones nobody uses.
#include "leftovers.h"

#include <windows.h>

#include "startup.h"
#include "win32/widen.h"

namespace {

std::wstring markname(Leftover kind, const std::string& name) {
    // The name only, not the folder: a mutex's name cannot hold a backslash. A clash of two
    // folders' names only delays a removal.
    std::wstring mark = kind == Leftover::save ? L"Local\\Hushpad-save-" : L"Local\\Hushpad-copy-";
    for (wchar_t c : widen(name))
        mark += c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    return mark;
}

bool ismarked(Leftover kind, const std::string& name) {
    UniqueHandle mark(OpenMutexW(SYNCHRONIZE, FALSE, markname(kind, name).c_str()));
    // Any answer but "no such mark" (one of another user's, say) leaves the file alone.
    return mark || GetLastError() != ERROR_FILE_NOT_FOUND;
}

// Calls visit with the UTF-8 name of each plain file in folder that matches pattern.
template <class Visit>
void eachfile(const std::string& folder, const wchar_t* pattern, Visit visit) {
    WIN32_FIND_DATAW found;
    UniqueFind search(FindFirstFileW((widen(folder) + pattern).c_str(), &found));
    if (!search) return;
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        std::string name = narrow(found.cFileName);
        if (!name.empty()) visit(name);
    } while (FindNextFileW(search.get(), &found));
}

}  // namespace

UniqueHandle marktemporary(Leftover kind, const std::string& name) {
    UniqueHandle mark(CreateMutexW(nullptr, FALSE, markname(kind, name).c_str()));
    if (mark && GetLastError() == ERROR_ALREADY_EXISTS) mark.reset();
    return mark;
}

void removestalesaves(const std::string& folder) {
    auto remove = [&](const std::string& name) {
        if (!issavetempname(folder, name) || ismarked(Leftover::save, name)) return;
        // A partial file, or a whole sealed copy of the note under whatever passphrase it had
        // then: it must not outlive a change of passphrase.
        removefile((folder + name).c_str());
    };
    eachfile(folder, L"Hushpad-????.tmp", remove);
    if (!longsavenamefits(folder)) eachfile(folder, L"~*", remove);
}

void removestalecopies() {
    const std::string& folder = startupstate.tempdir;
    eachfile(folder, L"Hushpad-????.exe", [&](const std::string& name) {
        if (!ismarked(Leftover::copy, name)) eraseidlecopy(folder + name);
    });
}
