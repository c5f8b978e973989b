// The container's touches besides files in the web page (WebAssembly under emscripten): no
// debugger line, the wipe, random bytes from the browser's generator, no vector state to ask for
// and no large pages.
#include "os.h"

#include <cstdlib>
#include <cstring>

#include <unistd.h>

void debugline(const char*) {
    // A page has nowhere private to write to: the browser's console is for the page's user.
}

void securewipe(void* p, size_t n) {
    if (n != 0) explicit_bzero(p, n);
}

void systemrandom(void* p, size_t n) {
    // Emscripten serves getentropy from crypto.getRandomValues, which takes at most 256 bytes a
    // call (getrandom is not linked at all).
    unsigned char* out = static_cast<unsigned char*>(p);
    while (n != 0) {
        size_t part = n < 256 ? n : 256;
        // Sealing with bytes we cannot trust would be worse than stopping.
        if (getentropy(out, part) != 0) std::abort();
        out += part;
        n -= part;
    }
}

bool systemsavesvectorstate() {
    // WebAssembly has no SSE registers; the portable cipher and hash run.
    return false;
}

void largeblockhint(void*, size_t) {
    // The page's memory is one linear heap: there are no pages to ask for.
}
