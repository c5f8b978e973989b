// The container's Windows touches besides files: debugger line, secure wipe, system random bytes,
// whether the SSE registers are saved.
#include "os.h"

#include <windows.h>

// RtlGenRandom is exported by advapi32 under this name; the SDK only declares it through
// ntsecapi.h, which drags in far more than we need.
extern "C" BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length);

void debugline(const char* text) {
    OutputDebugStringA(text);
}

void securewipe(void* p, size_t n) {
    if (n != 0) SecureZeroMemory(p, n);
}

void largeblockhint(void*, size_t) {
    // Large pages need SeLockMemoryPrivilege, which an ordinary user's process lacks.
}

void systemrandom(void* p, size_t n) {
    if (n == 0) return;
    if (!SystemFunction036(p, static_cast<ULONG>(n))) {
        // Sealing with bytes we cannot trust would be worse than stopping: end at once, without
        // running anything else that could save a note.
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(-1));
    }
}

bool systemsavesvectorstate() {
    return IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != 0;
}
