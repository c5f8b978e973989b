// Plaintext: the byte buffer for every clear text the program handles (note text, deciphered
// text, passphrases). It owns its block alone and wipes every byte it gives up.
#pragma once

#include <cstdint>

class PlaintextImpl;

class Plaintext {
public:
    Plaintext();
    // Reserves exactly n bytes; size stays 0.
    explicit Plaintext(uint32_t n);
    // A fresh block of other's capacity holding other's used bytes.
    Plaintext(const Plaintext& other);
    // No assignment: contents change hands with swap.
    Plaintext& operator=(const Plaintext&) = delete;
    // Wipes the whole block before freeing it.
    ~Plaintext();

    // Start of the block (null before any block exists). Valid until the next reserve,
    // growing resize, append, swap or destruction.
    unsigned char* data();
    const unsigned char* data() const;
    uint32_t size() const;
    uint32_t capacity() const;

    // Makes n bytes used. Shrinking wipes everything from n to the end of the block and keeps
    // the block; growing leaves the new bytes for the caller to write (zero where an earlier
    // shrink wiped them, unspecified in a new block) and, past the capacity, grows the block as
    // append does.
    void resize(uint32_t n);
    // Makes the block at least n bytes: exactly n when it grows (no growth factor), so a caller
    // that knows its final size never holds more than that. In every growth the old block is
    // wiped in full and freed only after the new one holds the used bytes; every growth may
    // throw std::bad_alloc, and then leaves the buffer as it was.
    void reserve(uint32_t n);
    // Adds len bytes at the end; src may point into this buffer's own used bytes. Past the
    // capacity the block grows to half as much again as it was (at most 2^32 - 1 bytes), or to
    // exactly the total when that is larger or the larger block cannot be had, so n appends
    // cost O(n) copying in all and a nearly full memory still takes an exact growth. A total
    // beyond 2^32 - 1 bytes cannot be held and throws std::bad_alloc, with nothing changed.
    void append(const void* src, uint32_t len);
    // Wipes the used bytes; size 0; the block stays.
    void clear();
    // Exchanges the two bodies; writes "Plaintext::swap" to the debugger output.
    void swap(Plaintext& other);

    // Same size and same bytes (two empty buffers are equal).
    static bool equals(const Plaintext& a, const Plaintext& b);

    // Where blocks come from and go back to: ::operator new and ::operator delete unless a test
    // installs its own pair to see what a block holds when it is given back. allocate returns a
    // block of n usable bytes (a distinct one for n = 0) or throws std::bad_alloc; release gets
    // every block back, already wiped, with the capacity it was allocated with. A new pair must
    // be able to release the blocks of the pair it replaces.
    struct Allocator {
        void* (*allocate)(uint32_t n);
        void (*release)(void* block, uint32_t n);
    };
    static Allocator allocator;

private:
    int32_t id;  // creation sequence number: a diagnostic identity, nothing depends on it
    PlaintextImpl* impl;
};
