// The command-line tool's operating-system touches: descriptors and paths, the terminal, and the
// conversion of a passphrase into the bytes Hushpad hashes. Implemented in posix/ and win32/.
#pragma once

#include <cstdint>
#include <string>

#include "carrier.h"
#include "plaintext.h"

// Puts the standard streams into the state the tool needs: binary on Windows, so that neither
// CR LF nor a Ctrl+Z is touched on the way in or out; natively a closed pipe on standard output
// becomes a failed write instead of a silent death by SIGPIPE.
void preparestreams();

// Descriptor I/O through the C runtime (read/write natively, _read/_write on Windows), so that
// --passphrase-fd, -i and -o all work on the same kind of descriptor. Opened descriptors are in
// binary mode.
enum class FileOpen { ok, missing, notregular, failed };
// Opens path (links followed) for reading without waiting on it, since a FIFO with no writer
// would hold the tool forever, and refuses anything but a regular file: notregular, with kind
// saying what it is ("a directory", "a FIFO", "a device"). On ok fd is a blocking descriptor.
FileOpen openregular(const std::string& path, int& fd, std::string& kind);
// The same check, keeping nothing open.
FileOpen checkregular(const std::string& path, std::string& kind);
// Opens an existing file that is not a regular one (a device, a FIFO with a reader) for writing,
// without waiting for a reader; -1 when it cannot be opened.
int openstream(const std::string& path);
// False when the close reports an error: a write the system deferred (a network file system, a
// full quota) may only fail here, and the data is then not in the file.
bool closedescriptor(int fd);

enum class ReadAll { ok, failed, toolong };
// Everything up to the end of the stream, appended to out, but never more than limit bytes:
// toolong as soon as a byte beyond them arrives, so that /dev/zero on standard input or a huge
// file ends in a refusal instead of exhausting memory. Portable, in lines.cpp.
ReadAll readall(int fd, Plaintext& out, uint32_t limit);
// All n bytes, retrying short writes; false on a write error. On Windows a descriptor that is
// the console gets the bytes, UTF-8, as the characters they encode.
bool writeall(int fd, const unsigned char* data, uint32_t n);

// Up to n bytes from fd into buffer, in binary mode, in one read (natively retried after a
// signal): how many arrived, 0 at the end of the stream, -1 on an error.
int readsome(int fd, unsigned char* buffer, uint32_t n);

enum class LineRead { line, end, failed };
// One line from fd, read a byte at a time so that nothing behind the line is consumed (the next
// question reads the next line). line receives the bytes without the LF or CR LF that end it.
// end: the stream ended before a single byte. Portable, in lines.cpp.
LineRead readline(int fd, Plaintext& line);

enum class TerminalRead { ok, noterminal, failed };
// Shows prompt on the controlling terminal (the console on Windows) and reads one line with echo
// off; line receives it as UTF-8, without its line break. Echo is restored before returning,
// also when the process is interrupted while it waits. noterminal: there is no terminal to ask.
TerminalRead askterminal(const char* prompt, Plaintext& line);

enum class Conversion { ok, notutf8, unrepresentable, nocodepage };
// The UTF-8 text as the bytes of Windows code page codepage, followed by one zero byte: the form
// in which Hushpad's passphrase dialog hands a typed passphrase to the key derivation, made by
// the container's passphraseform on every platform. exact: a character the code page has no
// exact byte sequence for (best-fit replacements count as missing) is unrepresentable, as a new
// passphrase must be. Not exact: such a character becomes '?', as older versions of the tool
// stored it, so that carriers they sealed still open. The NUL character is always
// unrepresentable; out is then left empty. Portable, in codepage.cpp.
Conversion tocodepage(const Plaintext& utf8, unsigned codepage, bool exact, Plaintext& out);
// The UTF-8 text as UTF-16LE units, for passphraseform: notutf8 for ill-formed UTF-8,
// unrepresentable for a NUL character; utf16 is then empty. Portable, in codepage.cpp.
Conversion toutf16(const Plaintext& utf8, Plaintext& utf16);

// The folder holding the running tool, with its trailing separator. (Whether a path exists and
// where its folder part ends are the container's: fileexists and dirpartsize in os.h.)
std::string programfolder();
// The permission bits for the copy that replaces from: its own plus write permission for its
// owner, as a carrier that cannot be written could not be saved again; with from empty or
// missing, those of a fresh program copy (0755). Unused on Windows, where a carrier must not
// inherit a read-only attribute either.
unsigned carriermode(const std::string& from);
// The permission bits for a file of clear text that replaces path: its own when it exists,
// otherwise 0600, readable by its owner alone.
unsigned outputmode(const std::string& path);

// True when a and b name one existing file, links followed: the same device and inode natively,
// the same volume and file ID on Windows (hard links included).
bool samefile(const std::string& a, const std::string& b);

// The file path names once its symbolic links are followed, so that a save replaces that file
// and keeps the link a link. The file itself need not exist. On Windows path is given back as it
// is. False when the links loop or one cannot be read.
bool resolvelinks(const std::string& path, std::string& resolved);

// What a file was when the tool read it: whether it existed, its size, its last-write time and
// the SHA-256 of its last bytes (a carrier's trailer with its end header), so that a save can
// tell a carrier that another program saved or replaced meanwhile from the one it read.
struct FileStamp {
    bool valid = false;  // false: the file could not be examined, and matches nothing
    bool exists = false;
    uint64_t size = 0;
    uint64_t written = 0;  // the last-write time, in the system's own units
    uint32_t tail = 0;     // how many bytes at the end the digest covers
    unsigned char digest[32] = {};
};

// The size and last-write time of path, links followed: false when it exists but cannot be
// examined; exists false (and true returned) when nothing has that name.
bool filestatus(const std::string& path, bool& exists, uint64_t& size, uint64_t& written);

// Stamps path as it is now. The digest covers the trailer its end header announces, or its last
// eight bytes when there is none (the whole file when it is shorter). Portable, in
// temporaryfile.cpp.
FileStamp stampfile(const std::string& path);
// True when path is still what stamp says, its last stamp.tail bytes included; never for an
// invalid stamp, or when path can no longer be examined.
bool stillstamped(const std::string& path, const FileStamp& stamp);

// The temporary file of a save beside its destination, in the same folder so that the final
// replacement is one rename. Natively it is made with O_TMPFILE where the file system allows:
// it has no name until it is complete, so a killed process leaves nothing. Elsewhere it is
// named .hushpad-cli-XXXXXXXX.tmp (a pattern only this tool makes). While a process has it in
// use it is marked as such, from before it has a name until it has replaced its destination or
// is gone, so that removestale can tell a stale one from a save under way: natively by an
// exclusive flock on the file, on Windows (where the container's exclusive opens rule out
// holding the file open) by a named mutex "Local\hushpad-cli-XXXXXXXX" of the process.
// Destroying it without commit removes it. It is the temporary the tool hands the container's
// save road (carrier.h).
class TemporaryFile : public CarrierTemporary {
public:
    // mode: the permission bits it is made with (natively).
    explicit TemporaryFile(unsigned mode) : mode(mode) {}
    ~TemporaryFile() override { discard(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Makes an empty file beside destination (links in destination already followed). False
    // when none can be made there.
    bool create(const std::string& destination) override;
    // A path through which the container's file layer opens it while it exists
    // (/proc/self/fd/N for one without a name).
    const std::string& path() const override { return name; }
    // Appends n bytes; false on a write error (a full disk, a file-size limit).
    bool write(const unsigned char* data, uint32_t n);
    // Forces it to the disk, gives it a name if it has none, and replaces destination with it in
    // one step. On false destination is as it was and nothing of this file remains.
    bool commit(const std::string& destination) override;
    // Removes it; nothing of it remains.
    void discard() override;

    // Makes commit replace its destination only while it is still what stamp says
    // (stillstamped), checked just before the replacement; otherwise commit gives false with
    // the destination as the other program left it, and destinationchanged says why.
    void guard(const FileStamp& stamp) {
        expected = stamp;
        guarded = true;
    }
    bool destinationchanged() const { return changed; }

private:
    // The last step of commit, once the file has a name (linked): replaces destination by it.
    bool moveonto(const std::string& destination);
    // Lets go of the Windows mark (natively the lock goes with the descriptor).
    void unmark();

    unsigned mode;
    int fd = -1;           // natively the open file; -1 on Windows, where it is reopened by name
    void* mark = nullptr;  // on Windows the mutex that marks it in use
    std::string name;      // what path() gives
    std::string linked;    // its name in the folder, once it has one
    FileStamp expected;    // what the destination must still be, when guarded
    bool guarded = false;
    bool changed = false;
};

// Removes the stale temporary files this tool left in destination's folder (a save or a read
// -o killed while its file had a name): every file of its own name pattern, whatever it holds,
// that no running process marks as in use (see TemporaryFile).
void removestale(const std::string& destination);

// The name of a temporary file of this tool in folder: folder + ".hushpad-cli-XXXXXXXX.tmp",
// eight upper-case hex digits from the system's random generator (temporaryfile.cpp).
std::string tooltempname(const std::string& folder);
// True when name (without its folder) has that pattern, which only this tool makes.
bool istooltempname(const char* name);
// folder + ".hushpad-cli-*.tmp", for a search of the folder.
std::string tooltempglob(const std::string& folder);
