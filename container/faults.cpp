// The fault-injection counter of the tests (faults.h); linked into test programs only.
#include "faults.h"

#include <atomic>

namespace {

// Relaxed atomics: in-process UI tests may touch files from a driver thread while the program's
// thread saves; the counter only has to stay consistent, not ordered.
std::atomic<int> failat{0};
std::atomic<int> counted{0};

}  // namespace

void failfileoperation(int n) {
    counted.store(0, std::memory_order_relaxed);
    failat.store(n, std::memory_order_relaxed);
}

int fileoperations() {
    return counted.load(std::memory_order_relaxed);
}

bool fileoperationfails() {
    counted.fetch_add(1, std::memory_order_relaxed);
    int left = failat.load(std::memory_order_relaxed);
    while (left > 0) {
        if (failat.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
            return left == 1;
    }
    return false;
}
