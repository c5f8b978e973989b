// The container's one operating-system seam: everything container/ asks of the system, grouped
// by what it is for. Implemented in win32/ (the only folder of container/ that includes
// windows.h) and in posix/, the native twin for the sanitizer and fuzzing builds. Results are
// values, never exceptions. A new system call goes into its group here, with a body in both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---- Files: one open file (win32/file.cpp, posix/file.cpp) ----

// How a file is opened. On Windows a writer shares nothing, so no reader ever sees a
// half-written trailer, and a reader lets other readers in but keeps writers out. Natively
// (POSIX) sharing cannot be enforced: opens are never refused because another process holds
// the file.
enum class FileMode {
    read,    // read access; the file must exist
    update,  // read and write access, exclusive; the file must exist
    create,  // read and write access, exclusive; created empty when missing
};

// One open file handle with whole-block reads and writes, absolute seek, size and truncation.
// A refused open is not reported here: the file then fails every operation.
class file {
public:
    file(const char* path, FileMode mode);
    ~file();
    file(const file&) = delete;
    file& operator=(const file&) = delete;

    // Exactly count bytes or false; one system call, no loop.
    bool read(void* buffer, uint32_t count);
    bool write(const void* buffer, uint32_t count);
    // Absolute move from the start; false (position unchanged) on error, negative offsets included.
    bool seek(int32_t offset);
    // 0 when the system reports an error.
    uint32_t tell();
    uint32_t size();
    // Ends the file at the current position.
    bool truncate();
    // Forces written data to the disk (FlushFileBuffers / fsync).
    bool flush();

private:
    intptr_t handle;  // the OS handle, or the platform's invalid value
};

// ---- Whole-file operations (win32/fileops.cpp, posix/fileops.cpp) ----

// Copies source over destination (replacing it) and makes the copy writable: on Windows the
// read-only attribute that CopyFileW carries over is cleared, natively the mode becomes 0755.
// False when the copy fails; the state of destination is then unspecified.
bool copywritable(const char* source, const char* destination);

// Moves from onto to, replacing to in one step and writing through to the disk. On Windows a
// destination that is in use (held open without delete sharing) is retried for about two
// seconds. A read-only to stays read-only: on Windows the attribute is cleared for the move and
// set again afterwards. False when to could not be replaced; both files are then as they were.
bool replacefile(const char* from, const char* to);

// Deletes path; false when it could not be deleted (missing included).
bool removefile(const char* path);

// True when something (a file, a folder, natively also a dangling link) has that name. Not a
// counted file operation: it changes nothing and cannot fail a save.
bool fileexists(const char* path);

// ---- Paths (win32/fileops.cpp, posix/fileops.cpp; the portable rest in paths.cpp) ----
// Every path is UTF-8: on Windows the seam hands the system its UTF-16 form (win32/widen.h), so a
// path may hold any character, whatever the system's ANSI code page.

// The longest path the program names, in UTF-16 units, terminator included (MAX_PATH).
constexpr size_t pathlimit = 260;

// How many UTF-16 units the UTF-8 path takes: what pathlimit counts.
size_t pathunits(const std::string& path);

// The length of path's folder part, up to and including its last separator; 0 when it has
// none. Natively the separator is '/'; on Windows it is '\\', '/' or a drive's ':'.
size_t dirpartsize(const std::string& path);

// The path up to and including its last separator; the whole path when there is none.
std::string dirpart(const std::string& path);

// prefix + base + "-XXXX." + extension, XXXX four upper-case hex digits (0000 to 7FFF) from the
// process's pseudo-random generator. The prefix is used as it is, so it ends with a separator.
// No test for an existing file (freetempname makes one). False, with out untouched, when the
// name would not fit in pathlimit - 1 UTF-16 units.
bool tempname(const std::string& prefix, const char* base, const char* extension, std::string& out);

// tempname drawn again while the name is taken, so no file of the user's and no copy still in
// use is written over. False when no free name fits or none turned up in 64 draws.
bool freetempname(const std::string& prefix, const char* base, const char* extension,
                  std::string& out);

// The name of the temporary a save writes beside destination, not taken by any file:
// folder + "Hushpad-XXXX.tmp" where that fits in pathlimit - 1 units, else folder + "~" and one to
// four hexadecimal digits, as many as fit. So every destination that fits and whose file name is
// two units or longer gets a temporary name that fits. False when none fits or is free.
bool freesavetempname(const std::string& destination, std::string& out);

// Whether "Hushpad-XXXX.tmp" fits after folder (which ends in a separator).
bool longsavenamefits(const std::string& folder);

// Whether name (no folder part) is one freesavetempname may give in folder.
bool issavetempname(const std::string& folder, const std::string& name);

// ---- Debugger line, wiping, random bytes, SSE state, large blocks (win32/, posix/ and wasm/
// platform.cpp) ----

// One line to the debugger output (OutputDebugStringA on Windows, stderr natively on request).
void debugline(const char* text);

// Overwrites n bytes with zeros; never elided as a dead store.
void securewipe(void* p, size_t n);

// Asks the system to back the n bytes at p, a block not yet written, with large pages where it
// can: a note-sized block then costs a few hundred page faults on its first touch instead of
// thousands. Only a hint (a no-op on Windows, where a large page needs a privilege); the block
// stays the caller's, allocated and freed as before.
void largeblockhint(void* p, size_t n);

// Fills n bytes from the system's cryptographic random generator. The generator does not fail
// in practice; if it ever does, the process is terminated rather than seal with a guessable IV.
void systemrandom(void* p, size_t n);

// True when the system saves the SSE registers across thread switches, so the crypto may use
// them (every supported Windows does; IsProcessorFeaturePresent says so).
bool systemsavesvectorstate();
