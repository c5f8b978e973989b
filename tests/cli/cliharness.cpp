// Running hushpad-cli as a real process, test folders, and carriers made with the container.
#include "cliharness.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "../common/hex.h"
#include "fileenddata.h"
#include "plaintext.h"
#include "sealednote.h"
#include "sha256.h"
#include "version.h"

namespace fs = std::filesystem;

namespace {

// An unset variable and an empty one both give "", so callers need only test for empty.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Reads a temporary file from its start. The rewind is needed because the child wrote through a
// handle that shares this file's position, which therefore stands at the end of its output.
std::string slurp(std::FILE* f) {
    std::string out;
    std::rewind(f);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    return out;
}

}  // namespace

// In the Windows build an absolute path goes through wine's Z: drive, which maps the Linux root:
// "/a/b" becomes "Z:\a\b". A relative path only has its slashes turned, and an empty one stays
// empty, which testfolder relies on to choose its fallback.
std::string platformpath(const std::string& linuxpath) {
#ifdef _WIN32
    std::string out = linuxpath;
    for (char& c : out)
        if (c == '/') c = '\\';
    return !linuxpath.empty() && linuxpath[0] == '/' ? "Z:" + out : out;
#else
    return linuxpath;
#endif
}

std::string toolpath() {
    return platformpath(HUSHPAD_CLI_PATH);
}

std::string inside(const std::string& folder, const std::string& name) {
#ifdef _WIN32
    return folder + "\\" + name;
#else
    return folder + "/" + name;
#endif
}

// Must be called while a test runs, as the folder is named after the current test. A slash in a
// parameterized name becomes a dash, so "P/Suite.Case/0" gives one folder "P-Suite.Case-0" instead
// of nested ones. The folder is emptied first, so nothing carries over from an earlier run.
std::string testfolder() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name)
        if (c == '/') c = '-';
    std::string root = platformpath(environment("HUSHPAD_BUILD"));
    if (root.empty()) root = fs::temp_directory_path().string();
    std::string folder = inside(inside(inside(root, "testdata"), "cli"), name);
    std::error_code ignored;
    // An earlier, failed run may have left the folder read-only.
    fs::permissions(folder, fs::perms::all, ignored);
    // Failure to clear is ignored here, but create_directories throws if the folder cannot be
    // made.
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    return folder;
}

// Paths are UTF-8, as the tool and the container take them, on Windows too.
std::string readbytes(const std::string& path) {
    // A file that cannot be opened reads as "", just like an empty one; a test that must tell them
    // apart asks exists as well.
    std::ifstream in(fs::u8path(path), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Rewrites the file in place, dropping its old content, trailer included. The stream closes on
// return, so the bytes are there for the next process to open the file.
void writebytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool exists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(fs::u8path(path), ignored);
}

void makefolder(const std::string& path) {
    fs::create_directories(fs::u8path(path));
}

void copyfile(const std::string& from, const std::string& to) {
    fs::copy_file(fs::u8path(from), fs::u8path(to), fs::copy_options::overwrite_existing);
}

// Names the temporary files left directly in folder: one of two prefixes and the ending ".tmp",
// such as "Hushpad-1.tmp". The length test comes before the subtraction, which would wrap round
// for a name under four characters. Subfolders are not searched.
std::vector<std::string> leftovers(const std::string& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::u8path(folder))) {
        std::string name = entry.path().filename().string();
        if ((name.rfind("Hushpad-", 0) == 0 || name.rfind(".hushpad-cli-", 0) == 0) &&
            name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
            names.push_back(name);
    }
    return names;
}

// Pseudorandom bytes from a fixed seed, the same in every run, behind an "MZ" signature; size must
// be at least 2. There are no PE headers, so tests that need a version resource use
// versionedprogram.
std::string fakeprogram(uint32_t size) {
    std::string program(size, '\0');
    uint32_t state = 0x12345678;
    for (uint32_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        // The top byte is taken because the low bits of a generator modulo a power of two repeat
        // after short periods.
        program[i] = static_cast<char>(state >> 24);
    }
    program[0] = 'M';
    program[1] = 'Z';
    return program;
}

// Each answer, the last one included, ends in a newline, as if typed; no answers give empty input.
std::string lines(const std::vector<std::string>& answers) {
    std::string out;
    for (const std::string& a : answers)
        out += a + "\n";
    return out;
}

// Key material includes the passphrase's terminating zero, so "old" is four bytes. Without it a
// carrier sealed here would have another key than one sealed with the zero counted.
std::string keybytes(const std::string& text) {
    return text + std::string(1, '\0');
}

// Expected text output for this platform: natively each CR LF becomes LF and a lone CR stays, so
// "a\r\nb\rc" becomes "a\nb\rc". The Windows build expects the text unchanged.
std::string asoutput(const std::string& crlftext) {
#ifdef _WIN32
    return crlftext;
#else
    std::string out;
    for (size_t i = 0; i < crlftext.size(); ++i)
        if (!(crlftext[i] == '\r' && i + 1 < crlftext.size() && crlftext[i + 1] == '\n'))
            out += crlftext[i];
    return out;
#endif
}

namespace {

Plaintext plain(const std::string& bytes) {
    Plaintext p;
    p.append(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return p;
}

}  // namespace

// Makes a carrier without running the tool, so a test's starting point does not depend on the
// command under test. passphrasebytes is the key as keybytes gives it, zero included.
void sealcarrier(const std::string& path, const std::string& program, const std::string& text,
                 const std::string& passphrasebytes, bool readonly, bool maximized, uint32_t width,
                 uint32_t height) {
    SealedNote note;
    note.setkey(plain(passphrasebytes));
    note.settext(plain(text));
    note.setreadonly(readonly);
    note.setmaximized(maximized);
    note.setwindowsize(width, height);
    std::vector<unsigned char> data;
    note.serialize(data);
    // The program must be written first: this truncates the file, and the trailer is then added to
    // it.
    writebytes(path, program);
    FileEndData trailer(path, false);
    // A failed ASSERT leaves only this function, not the test that called it; the test goes on,
    // marked as failed.
    ASSERT_TRUE(trailer.write(data));
}

// False for a missing trailer, unreadable data, a note that does not parse or a wrong passphrase.
// The key is checked without asking for the text, so this also answers for an empty note, where
// unseal returns "" either way.
bool opens(const std::string& carrier, const std::string& passphrasebytes) {
    FileEndData trailer(carrier, true);
    std::vector<unsigned char> data;
    SealedNote note;
    if (!trailer.found() || !trailer.read(data) || !note.parse(data)) return false;
    note.setkey(plain(passphrasebytes));
    return note.checkkey();
}

CliResult runcli(std::vector<std::string> args, const std::string& input) {
    CliRun run;
    run.args = std::move(args);
    run.input = input;
    return runcli(run);
}

#ifdef _WIN32

CliResult runcli(const CliRun& run) {
    CliResult result;
    std::string tool = run.tool.empty() ? toolpath() : run.tool;
    std::string commandline = "\"" + tool + "\"";
    for (const std::string& arg : run.args)
        commandline += " \"" + arg + "\"";

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readend, writeend;
    // The whole input is written before the tool exists to read it, so the pipe is asked to hold
    // all of it and 64 KiB more; a full pipe would block the write for good.
    CreatePipe(&readend, &writeend, &inherit, static_cast<DWORD>(run.input.size() + 65536));
    // The tool must not inherit the write end: holding one itself, it would never see the end of
    // its input.
    SetHandleInformation(writeend, HANDLE_FLAG_INHERIT, 0);
    DWORD written = 0;
    if (!run.input.empty())
        WriteFile(writeend, run.input.data(), static_cast<DWORD>(run.input.size()), &written,
                  nullptr);
    // Closing now ends the input after run.input. With a between step the pipe stays open, which
    // holds the tool at its next read.
    if (!run.between) CloseHandle(writeend);

    // The tool reads its command line as UTF-16; arguments are UTF-8, as it takes paths, and
    // bytes that are not (a test's code-page text) stand for the characters of the ANSI code page.
    UINT spelling =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, commandline.c_str(), -1, nullptr, 0) > 0
            ? CP_UTF8
            : CP_ACP;
    // UTF-16 never needs more units than the text has bytes in either code page, so this size,
    // with one unit for the terminating zero, is enough. CreateProcessW may write into its command
    // line, hence a buffer of our own.
    std::wstring widecommand(commandline.size() + 1, L'\0');
    int units = MultiByteToWideChar(spelling, 0, commandline.c_str(), -1, &widecommand[0],
                                    static_cast<int>(widecommand.size()));
    widecommand.resize(units > 0 ? static_cast<size_t>(units) : 1);

    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readend;
    startup.hStdOutput = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
    startup.hStdError = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(err)));
    // Redirection works only if the handles themselves are inheritable, besides the TRUE passed to
    // CreateProcessW.
    SetHandleInformation(startup.hStdOutput, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    SetHandleInformation(startup.hStdError, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION process = {};
    // Without a console the tool has no terminal to prompt on, as in a script.
    if (CreateProcessW(nullptr, &widecommand[0], nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                       nullptr, &startup, &process)) {
        if (run.between) {
            // Read once nothing is left in the pipe, or the tool gave up on it.
            DWORD left = 1;
            for (int waited = 0; waited < 10000 && left > 0 &&
                                 WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0;
                 ++waited) {
                // Peeking needs the read end, so this process keeps its copy open until the tool
                // has ended.
                if (!PeekNamedPipe(readend, nullptr, 0, nullptr, &left, nullptr)) break;
                if (left > 0) Sleep(1);
            }
            run.between();
            if (!run.later.empty())
                WriteFile(writeend, run.later.data(), static_cast<DWORD>(run.later.size()),
                          &written, nullptr);
            CloseHandle(writeend);
        }
        // A tool still running after 60 seconds is ended with code 99. Termination is
        // asynchronous, so the second wait lets the exit code settle before it is read.
        if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, 5000);
        }
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        result.code = static_cast<int>(code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    } else {
        // The same code the native version gives when execv fails.
        result.code = 127;
        // Without a between step this handle was already closed above.
        if (run.between) CloseHandle(writeend);
    }
    CloseHandle(readend);
    result.out = slurp(out);
    result.err = slurp(err);
    std::fclose(out);
    std::fclose(err);
    return result;
}

#else

namespace {

// Goes on after partial writes. A tool that stopped reading makes write fail, since runcli ignores
// SIGPIPE, and the rest is dropped.
void put(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

// The close is what gives the reader its end of file.
void feed(int fd, const std::string& bytes) {
    put(fd, bytes);
    ::close(fd);
}

// Waits until the child has read everything written into the pipe fd, or has ended (it is left
// unreaped for the caller), for ten seconds at most.
void drained(int fd, pid_t child) {
    for (int waited = 0; waited < 10000; ++waited) {
        int left = 0;
        // Zeroed because waitid also returns 0 when nothing has ended yet; only si_pid then tells
        // the cases apart. WNOWAIT keeps the exit status for the waitpid in runcli.
        siginfo_t ended = {};
        if (ioctl(fd, FIONREAD, &left) != 0 || left == 0) return;
        if (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == child)
            return;
        usleep(1000);
    }
}

}  // namespace

CliResult runcli(const CliRun& run) {
    // A tool that ends without reading its input must not take the test down with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    CliResult result;
    std::string tool = run.tool.empty() ? toolpath() : run.tool;
    // These pointers refer to the strings in tool and run.args, which live until the child has
    // called execv.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (const std::string& arg : run.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int input[2], extra[2] = {-1, -1};
    if (pipe(input) != 0 || (run.hasfd3 && pipe(extra) != 0)) return result;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // Only root has privileges to give up. For any other user nobody stays null and the tool runs
    // as that user. The lookup is done before the fork, leaving the child only the system calls.
    struct passwd* nobody = run.unprivileged && geteuid() == 0 ? getpwnam("nobody") : nullptr;
    if (run.unprivileged && geteuid() == 0 && !nobody) {
        result.code = 126;
        return result;
    }

    pid_t child = fork();
    if (child == 0) {
        // A session of its own has no controlling terminal: the tool cannot prompt anyone.
        setsid();
        // The standard streams are copied before descriptor 3 is replaced, as 3 may itself be the
        // read end of the input pipe.
        dup2(input[0], 0);
        dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        if (run.hasfd3) dup2(extra[0], 3);
        // Closes the inherited pipe ends, above all the write ends: a tool holding the write end
        // of its own input would never see that input end.
        for (int fd = 4; fd < 64; ++fd)
            close(fd);
        // Zero means no limit. It is set in the child alone, so the test's own files are not
        // affected, but the tool's redirected output counts against it too.
        if (run.filesizelimit) {
            struct rlimit limit = {run.filesizelimit, run.filesizelimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            // As a shell leaves it: an over-long write kills a tool that does not ignore it.
            signal(SIGXFSZ, SIG_DFL);
        }
        // Split at the first equals sign, so a value may contain more of them. Set after the fork,
        // a setting such as LD_PRELOAD reaches the tool and not the test.
        for (const std::string& setting : run.environment) {
            std::string::size_type equals = setting.find('=');
            setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
        }
        // The user goes last: once setuid has dropped root, the groups could no longer be changed.
        if (nobody && (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
                       setuid(nobody->pw_uid) != 0))
            _exit(126);
        execv(tool.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process, which would otherwise run and flush twice.
        _exit(127);
    }
    // With our copy of the read end closed, writing to a tool that has ended fails at once instead
    // of blocking on a full pipe.
    close(input[0]);
    if (run.hasfd3) close(extra[0]);
    // Small inputs fit the pipe; larger ones would need the reader, so feed them after the start.
    if (run.between) {
        // The input stays open between the two parts, so a tool given "ol" waits inside the answer
        // until between has run; "d\n" then completes "old".
        put(input[1], run.input);
        drained(input[1], child);
        run.between();
        feed(input[1], run.later);
    } else {
        feed(input[1], run.input);
    }
    if (run.hasfd3) feed(extra[1], run.fd3);
    int status = 0;
    bool ended = false, acted = false;
    // 6000 rounds of 10 ms allow about 60 seconds. WUNTRACED makes waitpid report a stopped child
    // as well as an ended one.
    for (int waited = 0; child > 0 && !ended && waited < 6000; ++waited) {
        pid_t got = waitpid(child, &status, WNOHANG | WUNTRACED);
        if (got == child && WIFSTOPPED(status) && run.onstop) {
            // The hook runs at the first stop only; at later stops the tool is just continued.
            if (!acted) run.onstop();
            acted = true;
            kill(child, SIGCONT);
        } else if (got == child && WIFSTOPPED(status)) {
            // A stop without a hook means the tool is to die at that point. The loop goes round
            // again to reap it, and killed marks the death as ours.
            result.killed = true;
            kill(child, SIGKILL);
        } else if (got == child) {
            ended = true;
        } else {
            usleep(10000);
        }
    }
    if (child > 0 && !ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    // A death by signal is reported as a shell does, 128 plus its number: SIGKILL, 9, gives 137.
    if (child > 0) result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = slurp(out);
    if (child > 0 && !ended) result.err += "\n[timed out]";
    result.err = slurp(err);
    std::fclose(out);
    std::fclose(err);
    return result;
}

#endif

// Any failure gives "", as does an empty note; opens tells those apart. The text is copied by
// length, so zero bytes in it survive.
std::string unseal(const std::string& carrier, const std::string& passphrasebytes) {
    FileEndData trailer(carrier, true);
    std::vector<unsigned char> data;
    SealedNote note;
    if (!trailer.found() || !trailer.read(data) || !note.parse(data)) return "";
    note.setkey(plain(passphrasebytes));
    Plaintext text;
    if (!note.gettext(text)) return "";
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// Each test starts with an emptied folder holding only this program file.
void CliTest::SetUp() {
    folder = testfolder();
    program = path("Hushpad.exe");
    programbytes = fakeprogram();
    writebytes(program, programbytes);
}

CliResult CliTest::write(const std::string& carrier, const std::string& text,
                         const std::vector<std::string>& answers, std::vector<std::string> extra) {
    // The input lies beside the test folder, not in it, so that checks of the folder's contents
    // see only what the tool put there.
    std::string input = inside(folder + "-input", "text.txt");
    fs::create_directories(folder + "-input");
    writebytes(input, text);
    std::vector<std::string> args = {"write", carrier, "-i", input, "--passphrase-fd", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    CliResult result = runcli(args, lines(answers));
    std::error_code ignored;
    fs::remove_all(folder + "-input", ignored);
    return result;
}

CliResult CliTest::read(const std::string& carrier, const std::string& passphrase,
                        std::vector<std::string> extra) {
    std::vector<std::string> args = {"read", carrier, "--passphrase-fd", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runcli(args, lines({passphrase}));
}

// The answers are the old passphrase, the new one and the new one again.
CliResult CliTest::passwd(const std::string& carrier, const std::vector<std::string>& answers) {
    return runcli({"passwd", carrier, "--passphrase-fd", "0"}, lines(answers));
}

namespace {

// Overwrites two bytes, low byte first, so 0x014C is stored as 4C 01. The string must already
// reach that far; it is not extended.
void put16(std::string& b, size_t at, uint32_t v) {
    b[at] = static_cast<char>(v);
    b[at + 1] = static_cast<char>(v >> 8);
}

void put32(std::string& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// For ASCII only, as each character just gains a zero high byte; two more zeros end the string.
std::string utf16z(const std::string& ascii) {
    std::string out;
    for (char c : ascii)
        out += std::string{c, '\0'};
    return out + std::string(2, '\0');
}

// Pads to a multiple of four from b's own start. That holds in the finished file because each
// child begins at such an offset in its parent, and the root at 0x58 in its section.
void pad4(std::string& b) {
    while (b.size() % 4 != 0)
        b += '\0';
}

// One node of a version resource: wLength, wValueLength, wType, key, value, children.
std::string versionnode(const std::string& key, uint32_t type, const std::string& value,
                        uint32_t valuelength, const std::vector<std::string>& children) {
    std::string b(6, '\0');
    b += utf16z(key);
    pad4(b);
    b += value;
    for (const std::string& child : children) {
        pad4(b);
        b += child;
    }
    // The length is known only now, so the six header bytes were reserved first. It leaves out the
    // padding that the parent adds before the next child.
    put16(b, 0, static_cast<uint32_t>(b.size()));
    // Counted in characters for text and in bytes for binary values, so it cannot be taken from
    // value.size(): "Hushpad" counts 8 with its zero but fills 16 bytes.
    put16(b, 2, valuelength);
    put16(b, 4, type);
    return b;
}

}  // namespace

// Sets the PE header's checksum; call it after the last change to the image. An image too short
// for the header field is left as it is.
void setpechecksum(std::string& image) {
    if (image.size() < 0x40) return;
    uint32_t pe = static_cast<uint8_t>(image[0x3C]) | static_cast<uint8_t>(image[0x3D]) << 8 |
                  static_cast<uint8_t>(image[0x3E]) << 16 |
                  static_cast<uint32_t>(static_cast<uint8_t>(image[0x3F])) << 24;
    // Four signature bytes and 20 of file header, then offset 64 in the optional header; with the
    // PE header at 0x40 that is 0x98.
    size_t field = pe + 24 + 64;
    if (field + 4 > image.size()) return;
    // The field counts as zero in its own sum, so an old value must be cleared first.
    put32(image, field, 0);
    uint32_t sum = 0;
    for (size_t i = 0; i < image.size(); i += 2) {
        sum += static_cast<uint8_t>(image[i]) |
               (i + 1 < image.size() ? static_cast<uint8_t>(image[i + 1]) << 8 : 0);
        // Folds the carry back into 16 bits: 0xFFFF + 2 = 0x10001 becomes 2. An odd last byte is
        // added as a low byte.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    put32(image, field, ((sum & 0xFFFF) + (sum >> 16)) + static_cast<uint32_t>(image.size()));
}

// Builds a small PE32 image: headers, a .rsrc section with the version strings, then filler as
// .text. The result is size bytes long, or longer if the headers and resources alone need more.
std::string versionedprogram(const std::vector<std::pair<std::string, std::string>>& strings,
                             uint32_t size) {
    std::vector<std::string> values;
    for (const auto& s : strings)
        values.push_back(versionnode(s.first, 1, utf16z(s.second),
                                     static_cast<uint32_t>(s.second.size() + 1), {}));
    std::string fixed(52, '\0');
    put32(fixed, 0, 0xFEEF04BD);
    put32(fixed, 4, 0x10000);
    std::string table = versionnode("040404B0", 1, "", 0, values);
    std::string stringinfo = versionnode("StringFileInfo", 1, "", 0, {table});
    std::string translation(4, '\0');
    // Stored low byte first, this reads as the words 0x0404 and 0x04B0, language and code page,
    // and so names the string table "040404B0".
    put32(translation, 0, 0x04B00404);
    std::string varinfo =
        versionnode("VarFileInfo", 1, "", 0, {versionnode("Translation", 0, translation, 4, {})});
    std::string version = versionnode("VS_VERSION_INFO", 0, fixed, 52, {stringinfo, varinfo});

    // Resource directories: type 16 (RT_VERSION), name 1, language 0x0404, then the data entry.
    std::string rsrc(0x58, '\0');
    // Three directories of 0x18 bytes, each a 16-byte header and one entry, lie at 0, 0x18 and
    // 0x30. The high bit in an entry's offset marks a further directory; 0x48, without it, is the
    // data entry.
    put16(rsrc, 0x0E, 1);
    put32(rsrc, 0x10, 16);
    put32(rsrc, 0x14, 0x80000018);
    put16(rsrc, 0x18 + 0x0E, 1);
    put32(rsrc, 0x18 + 0x10, 1);
    put32(rsrc, 0x18 + 0x14, 0x80000030);
    put16(rsrc, 0x30 + 0x0E, 1);
    put32(rsrc, 0x30 + 0x10, 0x0404);
    put32(rsrc, 0x30 + 0x14, 0x48);
    // The data entry holds an address in the loaded image, not an offset in the section, hence the
    // section's 0x1000 is added.
    put32(rsrc, 0x48, 0x1000 + 0x58);
    put32(rsrc, 0x4C, static_cast<uint32_t>(version.size()));
    rsrc += version;
    // Rounds up to the next 0x200 bytes: 0x358 becomes 0x400.
    const uint32_t rawsize = (static_cast<uint32_t>(rsrc.size()) + 0x1FF) & ~0x1FFu;

    // The rest: code and data a real program would have, the same bytes in every run, as a
    // section of its own that runs to the end of the file, as a linker lays out the last one.
    const uint32_t headers = 0x200;
    // The comparison keeps the unsigned subtraction from wrapping when size is too small for any
    // filler.
    const uint32_t coderaw = size > headers + rawsize ? size - headers - rawsize : 0;
    std::string image(headers, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    put32(image, 0x3C, 0x40);
    image.replace(0x40, 4, std::string("PE\0\0", 4));
    put16(image, 0x44, 0x14C);  // i386
    put16(image, 0x46, 2);      // two sections
    // 0xE0 is 96 bytes of fixed fields and 16 data directories of 8 bytes.
    put16(image, 0x54, 0xE0);   // optional header size
    put16(image, 0x56, 0x0102);
    const size_t optional = 0x58;
    put16(image, optional, 0x10B);  // PE32
    put32(image, optional + 60, headers);
    put32(image, optional + 92, 16);
    // The resource directory is entry 2, so 2 * 8 = 16 bytes into the table; its size follows at
    // 20.
    put32(image, optional + 96 + 16, 0x1000);
    put32(image, optional + 96 + 20, static_cast<uint32_t>(rsrc.size()));
    struct Section {
        const char* name;
        uint32_t virtualsize, address, rawsize, rawoffset, characteristics;
    } sections[] = {
        {".rsrc", static_cast<uint32_t>(rsrc.size()), 0x1000, rawsize, headers, 0x40000040},
        {".text", coderaw, 0x1000 + ((rawsize + 0xFFF) & ~0xFFFu), coderaw, headers + rawsize,
         0x60000020},
    };
    for (size_t i = 0; i < 2; ++i) {
        // Section headers of 40 bytes follow the optional header at 0x138 and 0x160, ending at
        // 0x188, within the 0x200 bytes of headers.
        const size_t at = optional + 0xE0 + 40 * i;
        image.replace(at, 8, std::string(sections[i].name, 5) + std::string(3, '\0'));
        put32(image, at + 8, sections[i].virtualsize);
        put32(image, at + 12, sections[i].address);
        put32(image, at + 16, sections[i].rawsize);
        put32(image, at + 20, sections[i].rawoffset);
        put32(image, at + 36, sections[i].characteristics);
    }
    // Padded only after the headers took the unpadded size.
    rsrc.resize(rawsize, '\0');
    image += rsrc;
    // Two bytes more are made and the first two cut off, so no second "MZ" starts the section.
    image += fakeprogram(coderaw + 2).substr(2);
    // As the build sets it for the shipped program.
    setpechecksum(image);
    return image;
}

// HUSHPAD_EXE lets the tests use a built program; without it, one is made with the current version
// in its strings.
std::string hushpadprogram() {
    std::string exe = environment("HUSHPAD_EXE");
    if (!exe.empty()) return readbytes(exe);
    return versionedprogram({{"CompanyName", "Quorvel"},
                             {"FileVersion", HUSHPAD_VERSION},
                             {"InternalName", "Hushpad"},
                             {"OriginalFilename", "Hushpad.exe"},
                             {"ProductName", "Hushpad"},
                             {"ProductVersion", HUSHPAD_VERSION}});
}

// Changes only the first digit of both version texts, so "1.2" with '9' becomes "9.2" and the size
// stays the same.
std::string withversion(const std::string& program, char digit) {
    std::string out = program;
    for (const char* key : {"FileVersion", "ProductVersion"}) {
        // The pattern includes the key's terminating zero, so a longer key that merely begins the
        // same does not match.
        std::string pattern = utf16z(key);
        size_t at = out.find(pattern);
        EXPECT_NE(at, std::string::npos) << key;
        if (at == std::string::npos) continue;
        // The value follows the key behind zero padding, and a version text starts with a digit.
        for (at += pattern.size(); at < out.size() && out[at] == '\0'; ++at) {}
        if (at < out.size()) out[at] = digit;
    }
    setpechecksum(out);
    return out;
}

std::string sha256hex(const std::string& bytes) {
    unsigned char digest[32];
    sha256(bytes.data(), static_cast<uint32_t>(bytes.size()), digest);
    return hex(digest, sizeof digest);
}
