// The container's native touches besides files: debugger line (stderr on request), secure wipe,
// random bytes, whether the SSE registers are saved.
#include "os.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

void debugline(const char* text) {
    // stderr stands in for the debugger, but only when asked for: a command-line user must not
    // see diagnostics interleaved with the note.
    if (std::getenv("HUSHPAD_DEBUGLINE") != nullptr) std::fprintf(stderr, "%s\n", text);
}

void securewipe(void* p, size_t n) {
    if (n != 0) explicit_bzero(p, n);
}

void largeblockhint(void* p, size_t n) {
#ifdef MADV_HUGEPAGE
    // Below one large page there is nothing to gain. madvise takes whole pages: only those
    // wholly inside the block are advised, so nothing around it changes.
    constexpr size_t large = size_t{2} << 20;
    if (n < large) return;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t from = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
    uintptr_t to = (reinterpret_cast<uintptr_t>(p) + n) & ~(page - 1);
    // A refusal (no transparent huge pages in this kernel) leaves ordinary pages.
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)p;
    (void)n;
#endif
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
