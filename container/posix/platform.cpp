// The container's native touches besides files: debugger line (stderr on request), secure wipe,
// random bytes, whether the SSE registers are saved.
#include "os.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/random.h>

void debugline(const char* text) {
    // stderr stands in for the debugger, but only when asked for: a command-line user must not
    // see diagnostics interleaved with the note.
    if (std::getenv("HUSHPAD_DEBUGLINE") != nullptr) std::fprintf(stderr, "%s\n", text);
}

void securewipe(void* p, size_t n) {
    if (n != 0) explicit_bzero(p, n);
}

void systemrandom(void* p, size_t n) {
    unsigned char* out = static_cast<unsigned char*>(p);
    while (n != 0) {
        // getrandom may return fewer bytes than asked for large requests or on a signal.
        ssize_t got = getrandom(out, n, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            // Sealing with bytes we cannot trust would be worse than stopping.
            std::abort();
        }
        out += got;
        n -= static_cast<size_t>(got);
    }
}

bool systemsavesvectorstate() {
    // Linux has saved the SSE registers on every x86 processor that has them since 2.4.
    return true;
}
