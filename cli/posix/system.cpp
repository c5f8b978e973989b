// The tool's native operating-system touches: descriptors, /dev/tty without echo, iconv.
#include "system.h"

#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "notetext.h"
#include "platform.h"

void preparestreams() {
    signal(SIGPIPE, SIG_IGN);
}

int openinput(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int openoutput(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

bool closedescriptor(int fd) {
    // Linux releases the descriptor even when close fails, so a retry could close another one.
    return ::close(fd) == 0;
}

bool regularfile(int fd) {
    struct stat status;
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

bool readall(int fd, Plaintext& out) {
    for (;;) {
        makeroom(out, 65536);
        uint32_t used = out.size();
        ssize_t got = ::read(fd, out.data() + used, out.capacity() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return true;
        // The bytes are already in the block; resize only declares them used.
        out.resize(used + static_cast<uint32_t>(got));
    }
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

int readbyte(int fd, unsigned char& c) {
    for (;;) {
        ssize_t got = ::read(fd, &c, 1);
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
    writeall(tty, reinterpret_cast<const unsigned char*>(prompt),
             static_cast<uint32_t>(std::strlen(prompt)));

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
    bool ok = tcsetattr(tty, TCSAFLUSH, &quietsettings) == 0;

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

namespace {

// glibc's table for code page 950 is Big5 and differs from the one Windows converts with in four
// characters: Windows writes these double-line box characters with their ETEN codes. A key made
// from glibc's bytes would not match a passphrase typed into Hushpad on Windows.
struct Override {
    uint32_t codepoint;
    unsigned char bytes[2];
};
const Override windows950[] = {
    {0x2550, {0xF9, 0xF9}},
    {0x255E, {0xF9, 0xE9}},
    {0x2561, {0xF9, 0xEB}},
    {0x256A, {0xF9, 0xEA}},
};

}  // namespace

Conversion tocodepage(const Plaintext& utf8, unsigned codepage, Plaintext& out) {
    const unsigned char* text = utf8.data();
    uint32_t size = utf8.size();
    Plaintext& result = out;
    result.clear();
    result.reserve(size + 1);
    if (codepage == 65001) {
        for (uint32_t at = 0, codepoint; at < size;) {
            if (!nextcodepoint(text, size, at, codepoint)) return Conversion::notutf8;
            if (codepoint == 0) return Conversion::unrepresentable;
            securewipe(&codepoint, sizeof codepoint);
        }
        result.append(text, size);
    } else {
        char name[16];
        std::snprintf(name, sizeof name, "CP%u", codepage);
        iconv_t convert = iconv_open(name, "UTF-32LE");
        if (convert == reinterpret_cast<iconv_t>(-1)) return Conversion::nocodepage;
        Conversion status = Conversion::ok;
        for (uint32_t at = 0, codepoint; at < size && status == Conversion::ok;) {
            if (!nextcodepoint(text, size, at, codepoint)) {
                status = Conversion::notutf8;
                break;
            }
            const Override* fixed = nullptr;
            if (codepage == 950)
                for (const Override& o : windows950)
                    if (o.codepoint == codepoint) fixed = &o;
            if (codepoint == 0) {
                status = Conversion::unrepresentable;
            } else if (fixed) {
                result.append(fixed->bytes, 2);
            } else {
                // One character at a time, straight into the wiped buffer.
                unsigned char in[4] = {static_cast<unsigned char>(codepoint),
                                       static_cast<unsigned char>(codepoint >> 8),
                                       static_cast<unsigned char>(codepoint >> 16), 0};
                makeroom(result, 8);
                char* inp = reinterpret_cast<char*>(in);
                size_t inleft = sizeof in;
                char* outp = reinterpret_cast<char*>(result.data() + result.size());
                size_t outleft = 8;
                iconv(convert, nullptr, nullptr, nullptr, nullptr);
                if (iconv(convert, &inp, &inleft, &outp, &outleft) == static_cast<size_t>(-1) ||
                    iconv(convert, nullptr, nullptr, &outp, &outleft) == static_cast<size_t>(-1))
                    status = Conversion::unrepresentable;
                else
                    result.resize(result.size() + static_cast<uint32_t>(8 - outleft));
                securewipe(in, sizeof in);
            }
            securewipe(&codepoint, sizeof codepoint);
        }
        iconv_close(convert);
        if (status != Conversion::ok) {
            result.clear();
            return status;
        }
    }
    const unsigned char zero = 0;
    makeroom(result, 1);
    result.append(&zero, 1);
    return Conversion::ok;
}

bool pathexists(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

std::string programfolder() {
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    std::string self(path, static_cast<size_t>(n));
    return self.substr(0, self.rfind('/') + 1);
}

std::string folderpart(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void copypermissions(const std::string& from, const std::string& to) {
    struct stat status;
    mode_t mode = 0755;
    if (!from.empty() && ::stat(from.c_str(), &status) == 0) mode = status.st_mode & 07777;
    mode |= S_IWUSR;
    ::chmod(to.c_str(), mode);
}
