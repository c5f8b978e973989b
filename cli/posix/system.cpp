// The tool's native operating-system touches: descriptors and /dev/tty without echo.
#include "system.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "notetext.h"
#include "os.h"

void preparestreams() {
    signal(SIGPIPE, SIG_IGN);
    // A file-size limit must fail the write (EFBIG) like a full disk, not kill the tool between
    // its steps.
    signal(SIGXFSZ, SIG_IGN);
}

namespace {

const char* kindof(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

FileOpen openregular(const std::string& path, int& fd, std::string& kind) {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileOpen::missing : FileOpen::failed;
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        fd = -1;
        return FileOpen::failed;
    }
    if (!S_ISREG(status.st_mode)) {
        kind = kindof(status.st_mode);
        ::close(fd);
        fd = -1;
        return FileOpen::notregular;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        fd = -1;
        return FileOpen::failed;
    }
    return FileOpen::ok;
}

FileOpen checkregular(const std::string& path, std::string& kind) {
    int fd;
    FileOpen result = openregular(path, fd, kind);
    if (fd >= 0) ::close(fd);
    return result;
}

int openstream(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool closedescriptor(int fd) {
    // Linux releases the descriptor even when close fails, so a retry could close another one.
    return ::close(fd) == 0;
}

bool writeall(int fd, const unsigned char* data, uint32_t n) {
    while (n > 0) {
        ssize_t done = ::write(fd, data, n);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += done;
        n -= static_cast<uint32_t>(done);
    }
    return true;
}

int readsome(int fd, unsigned char* buffer, uint32_t n) {
    for (;;) {
        ssize_t got = ::read(fd, buffer, n);
        if (got >= 0) return static_cast<int>(got);
        if (errno != EINTR) return -1;
    }
}

namespace {

// The terminal settings to restore if a signal ends or stops the process while echo is off, and
// what to put back when it is continued.
int quietterminal = -1;
struct termios savedterminal;
struct termios quietsettings;
const char* quietprompt = nullptr;

void restoreterminal(int signo) {
    if (quietterminal >= 0) tcsetattr(quietterminal, TCSAFLUSH, &savedterminal);
    signal(signo, SIG_DFL);
    raise(signo);
}

// Ctrl+Z: the shell gets its terminal back with echo on, and after fg the question is asked
// again without echo. Shells do not give a continued job its own terminal settings back, so
// without this the rest of the passphrase would be shown. The flush on the way out also drops
// what was typed so far, hence the prompt again.
void suspendterminal(int) {
    int saved = errno;
    if (quietterminal >= 0) tcsetattr(quietterminal, TCSAFLUSH, &savedterminal);
    struct sigaction stop = {}, mine;
    stop.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &stop, &mine);
    // SIGTSTP is blocked while its handler runs; unblocked, the raise stops the process here.
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &mine, nullptr);
    if (quietterminal >= 0) {
        tcsetattr(quietterminal, TCSAFLUSH, &quietsettings);
        // A prompt that cannot be shown changes nothing: the question stands.
        ssize_t shown = ::write(quietterminal, quietprompt, std::strlen(quietprompt));
        (void)shown;
    }
    errno = saved;
}

const int endingsignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

}  // namespace

TerminalRead askterminal(const char* prompt, Plaintext& line) {
    int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return TerminalRead::noterminal;
    struct termios settings;
    if (tcgetattr(tty, &settings) != 0) {
        ::close(tty);
        return TerminalRead::noterminal;
    }
    savedterminal = settings;
    quietsettings = settings;
    // ECHONL keeps the cursor moving to the next line when Enter is pressed.
    quietsettings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quietsettings.c_lflag |= ECHONL | ICANON;
    quietprompt = prompt;
    struct sigaction restore = {}, suspend = {}, previoussuspend,
                     previous[sizeof endingsignals / sizeof *endingsignals];
    restore.sa_handler = restoreterminal;
    suspend.sa_handler = suspendterminal;
    for (size_t i = 0; i < sizeof endingsignals / sizeof *endingsignals; ++i)
        sigaction(endingsignals[i], &restore, &previous[i]);
    sigaction(SIGTSTP, &suspend, &previoussuspend);
    quietterminal = tty;
    // Quiet before the prompt shows: what is typed once it is there is neither echoed nor
    // flushed away by the change of settings (the flush takes only what came before it).
    bool ok = tcsetattr(tty, TCSAFLUSH, &quietsettings) == 0;
    writeall(tty, reinterpret_cast<const unsigned char*>(prompt),
             static_cast<uint32_t>(std::strlen(prompt)));

    LineRead read = ok ? readline(tty, line) : LineRead::failed;

    // The suspend handler goes first: a Ctrl+Z after the restore would otherwise make it put the
    // quiet settings back on continuing.
    sigaction(SIGTSTP, &previoussuspend, nullptr);
    tcsetattr(tty, TCSAFLUSH, &settings);
    quietterminal = -1;
    for (size_t i = 0; i < sizeof endingsignals / sizeof *endingsignals; ++i)
        sigaction(endingsignals[i], &previous[i], nullptr);
    ::close(tty);
    // Ctrl+D before anything was typed ends the input: taken as giving up, not as an empty
    // passphrase (Enter alone gives that).
    return read == LineRead::line ? TerminalRead::ok : TerminalRead::failed;
}

std::string programfolder() {
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    std::string self(path, static_cast<size_t>(n));
    return self.substr(0, dirpartsize(self));
}

bool filestatus(const std::string& path, bool& exists, uint64_t& size, uint64_t& written) {
    struct stat status;
    exists = ::stat(path.c_str(), &status) == 0;
    if (!exists) return errno == ENOENT || errno == ENOTDIR;
    size = static_cast<uint64_t>(status.st_size);
    written = static_cast<uint64_t>(status.st_mtim.tv_sec) * 1000000000u +
              static_cast<uint64_t>(status.st_mtim.tv_nsec);
    return true;
}

unsigned carriermode(const std::string& from) {
    struct stat status;
    mode_t mode = 0755;
    if (!from.empty() && ::stat(from.c_str(), &status) == 0) mode = status.st_mode & 07777;
    return mode | S_IWUSR;
}

unsigned outputmode(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0600;
}

bool samefile(const std::string& a, const std::string& b) {
    struct stat first, second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool resolvelinks(const std::string& path, std::string& resolved) {
    resolved = path;
    // As many links as the kernel follows in one path before it gives up with ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status;
        if (::lstat(resolved.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return true;
        char target[PATH_MAX];
        ssize_t n = ::readlink(resolved.c_str(), target, sizeof target - 1);
        if (n <= 0) return false;
        std::string next(target, static_cast<size_t>(n));
        resolved = next[0] == '/' ? next : resolved.substr(0, dirpartsize(resolved)) + next;
    }
    return false;
}

namespace {

// Takes the lock of a file just made as path; false when a removestale took it first and has
// removed the name, so the file must be let go and another drawn.
bool lockasnamed(int fd, const std::string& path) {
    int locked;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {}
    struct stat mine, named;
    return locked == 0 && ::fstat(fd, &mine) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

}  // namespace

bool TemporaryFile::create(const std::string& destination) {
    discard();
    std::string folder = destination.substr(0, dirpartsize(destination));
    fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        name = "/proc/self/fd/" + std::to_string(fd);
        // The container reaches the file through /proc; without it, a named file must do.
        if (::access(name.c_str(), F_OK) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd >= 0) ::flock(fd, LOCK_EX);
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        std::string candidate = tooltempname(folder);
        fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 && lockasnamed(fd, candidate)) {
            name = linked = candidate;
        } else if (fd >= 0) {
            ::close(fd);
            fd = -1;
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        name.clear();
        return false;
    }
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        discard();
        return false;
    }
    return true;
}

bool TemporaryFile::write(const unsigned char* data, uint32_t n) {
    return fd >= 0 && writeall(fd, data, n);
}

bool TemporaryFile::commit(const std::string& destination) {
    if (fd < 0 || ::fsync(fd) != 0) {
        discard();
        return false;
    }
    for (int attempt = 0; linked.empty() && attempt < 100; ++attempt) {
        std::string candidate = tooltempname(destination.substr(0, dirpartsize(destination)));
        if (::linkat(AT_FDCWD, name.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
            linked = candidate;
        else if (errno != EEXIST)
            break;
    }
    // The lock belongs to the open file, not to the descriptor: a duplicate keeps it while the
    // close is checked and until the rename is done, so that no removestale takes the named file
    // in between.
    int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    bool closed = ::close(fd) == 0;
    fd = -1;
    bool moved = false;
    if (closed)
        moved = moveonto(destination);
    else
        discard();
    if (held >= 0) ::close(held);
    return moved;
}

void TemporaryFile::unmark() {}

void removestale(const std::string& destination) {
    std::string folder = destination.substr(0, dirpartsize(destination));
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (struct dirent* entry = ::readdir(dir)) {
        if (!istooltempname(entry->d_name)) continue;
        std::string path = folder + entry->d_name;
        int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &status) == 0 &&
            S_ISREG(status.st_mode))
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}
