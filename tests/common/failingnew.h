// The global operator new of a low-memory test program: it fails at its n-th call on one armed
// thread, so a walk can make each allocation of an operation fail in turn. It replaces the
// program's allocation functions, so include it in exactly one source file of that program.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace failingnew {

// Only allocations on the armed thread count, so the test's own bookkeeping on other threads
// (message boxes answered, results gathered) never takes the failure meant for the code.
inline std::atomic<DWORD> armedthread{0};
inline std::atomic<int> countdown{0};  // the allocation that fails; 0: none
inline std::atomic<int> counted{0};    // allocations on the armed thread since it was armed

inline bool failsnow() {
    if (armedthread.load(std::memory_order_relaxed) != GetCurrentThreadId()) return false;
    counted.fetch_add(1, std::memory_order_relaxed);
    return countdown.load(std::memory_order_relaxed) > 0 &&
           countdown.fetch_sub(1, std::memory_order_relaxed) == 1;
}

inline void* allocate(std::size_t n) {
    if (failsnow()) throw std::bad_alloc();
    void* block = std::malloc(n ? n : 1);
    if (!block) throw std::bad_alloc();
    return block;
}

inline void* allocatequietly(std::size_t n) noexcept {
    return failsnow() ? nullptr : std::malloc(n ? n : 1);
}

// Arms the failure at allocation n on thread; disarm reports whether it was reached.
inline void arm(int n, DWORD thread = GetCurrentThreadId()) {
    counted = 0;
    countdown = n;
    armedthread = thread;
}
inline bool disarm() {
    armedthread = 0;
    bool reached = countdown.load() <= 0;
    countdown = 0;
    return reached;
}

}  // namespace failingnew

void* operator new(std::size_t n) {
    return failingnew::allocate(n);
}
void* operator new[](std::size_t n) {
    return failingnew::allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return failingnew::allocatequietly(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return failingnew::allocatequietly(n);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
