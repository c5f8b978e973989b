/* A preloaded stand-in for a disk that reports a deferred write error: fsync, or close, of a
 * descriptor whose file name contains $HUSHPAD_FAIL_FSYNC, or $HUSHPAD_FAIL_CLOSE, fails with EIO
 * (the close still releases the descriptor, as Linux does). Native builds only. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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
    if (named(fd, "HUSHPAD_FAIL_FSYNC")) {
        errno = EIO;
        return -1;
    }
    if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    return real(fd);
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
