// The container's operating-system touches besides files: the debugger line, a wipe the
// optimiser cannot drop, and the system's cryptographic random generator. Implemented in
// win32/platform.cpp and posix/platform.cpp.
#pragma once

#include <cstddef>

// One line to the debugger output (OutputDebugStringA on Windows, stderr natively).
void debugline(const char* text);

// Overwrites n bytes with zeros; never elided as a dead store.
void securewipe(void* p, size_t n);

// Fills n bytes from the system's cryptographic random generator. The generator does not fail
// in practice; if it ever does, the process is terminated rather than seal with a guessable IV.
void systemrandom(void* p, size_t n);
