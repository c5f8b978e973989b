/* A preloaded stand-in for an unlucky disk or an unlucky moment, natively:
 * - fsync, or close, of a descriptor whose file name contains $HUSHPAD_FAIL_FSYNC, or
 *   $HUSHPAD_FAIL_CLOSE, fails with EIO (the close still releases the descriptor, as Linux does);
 * - fsync of one whose name contains $HUSHPAD_STOP_FSYNC stops the process (SIGSTOP), so that the
 *   test can kill it right there, in the middle of a save; so does a rename of a file whose path
 *   contains $HUSHPAD_STOP_RENAME, just before it (a save's last step);
 * - with $HUSHPAD_NO_TMPFILE set, open with O_TMPFILE fails with EOPNOTSUPP, as on a file system
 *   without it;
 * - a read of a descriptor whose file name contains $HUSHPAD_FLIP_READ that covers the byte
 *   $HUSHPAD_FLIP_FROMEND bytes before the file's end hands that byte back with one bit flipped,
 *   as a disk or a cable that garbles what it returns. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int named(int fd, const char* variable) {
    const char* part = getenv(variable);
    char link[64], target[4096];
    ssize_t n;
    if (!part || !*part) return 0;
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return 0;
    target[n] = 0;
    return strstr(target, part) != NULL;
}

int fsync(int fd) {
    static int (*real)(int);
    if (named(fd, "HUSHPAD_STOP_FSYNC")) raise(SIGSTOP);
    if (named(fd, "HUSHPAD_FAIL_FSYNC")) {
        errno = EIO;
        return -1;
    }
    if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    return real(fd);
}

int rename(const char* from, const char* to) {
    static int (*real)(const char*, const char*);
    const char* part = getenv("HUSHPAD_STOP_RENAME");
    if (part && *part && strstr(from, part)) raise(SIGSTOP);
    if (!real) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    return real(from, to);
}

int close(int fd) {
    static int (*real)(int);
    int fails = named(fd, "HUSHPAD_FAIL_CLOSE");
    int result;
    if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "close");
    result = real(fd);
    if (result != 0 || !fails) return result;
    errno = EIO;
    return -1;
}

static int opened(const char* name, const char* path, int flags, mode_t mode) {
    int (*real)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, name);
    if ((flags & O_TMPFILE) == O_TMPFILE && getenv("HUSHPAD_NO_TMPFILE")) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real(path, flags, mode);
}

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list list;
        va_start(list, flags);
        mode = va_arg(list, mode_t);
        va_end(list);
    }
    return opened("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list list;
        va_start(list, flags);
        mode = va_arg(list, mode_t);
        va_end(list);
    }
    return opened("open64", path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t count) {
    static ssize_t (*real)(int, void*, size_t);
    int flips = named(fd, "HUSHPAD_FLIP_READ");
    off_t at = flips ? lseek(fd, 0, SEEK_CUR) : -1;
    ssize_t n;
    struct stat st;
    if (!real) real = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    n = real(fd, buffer, count);
    if (flips && n > 0 && at >= 0 && fstat(fd, &st) == 0) {
        off_t target = st.st_size -
                       atol(getenv("HUSHPAD_FLIP_FROMEND") ? getenv("HUSHPAD_FLIP_FROMEND") : "0");
        if (target >= at && target < at + n) ((unsigned char*)buffer)[target - at] ^= 0x10;
    }
    return n;
}
