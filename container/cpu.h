// What the processor offers the cipher and the hash: the AES and SHA-256 instructions, read
// through CPUID once, on first use (one thread asks; no locking).
#pragma once

// Which code runs AES or SHA-256. hardware: AES-NI (with SSE4.1) or the SHA extensions (with
// SSSE3 and SSE4.1), constant-time; portable: the table-driven and scalar code, the reference,
// which any processor runs.
enum class CryptoPath { portable, hardware };

// True when the processor has the instructions and the system saves the vector registers.
bool aeshardwareavailable();
bool sha256hardwareavailable();
