// Throughput of our AES-256-CBC and SHA-256 in the 32-bit Windows build, at the sizes the native
// benchmark uses, on the portable path and, where the processor has the instructions, the
// hardware path; run under wine, where neither Google Benchmark nor OpenSSL is at hand.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "aes.h"
#include "sha256.h"

namespace {

using Clock = std::chrono::steady_clock;

const unsigned sizes[] = {16, 1024, 16384, 8u << 20};

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Best of five runs of at least 50 ms each: the least disturbed run is the closest to the code's
// own speed on a shared machine.
template <class Work>
double megabytespersecond(unsigned size, Work work) {
    unsigned long repeats = 1;
    for (;;) {
        Clock::time_point start = Clock::now();
        for (unsigned long i = 0; i < repeats; ++i)
            work();
        if (seconds(start) >= 0.05) break;
        repeats *= 2;
    }
    double best = 0;
    for (int run = 0; run < 5; ++run) {
        Clock::time_point start = Clock::now();
        for (unsigned long i = 0; i < repeats; ++i)
            work();
        double rate = double(size) * repeats / seconds(start) / 1e6;
        if (rate > best) best = rate;
    }
    return best;
}

void printrow(const char* path, const char* operation, unsigned size, double rate) {
    char name[16];
    if (size >= (1u << 20))
        std::snprintf(name, sizeof name, "%u MiB", size >> 20);
    else if (size >= 1024)
        std::snprintf(name, sizeof name, "%u KiB", size >> 10);
    else
        std::snprintf(name, sizeof name, "%u B", size);
    std::printf("%-8s %-11s %8s %11.1f\n", path, operation, name, rate);
    std::fflush(stdout);
}

void measure(const char* path) {
    unsigned char key[32], iv[16], digest[32];
    for (int i = 0; i < 32; ++i)
        key[i] = (unsigned char)(i * 11 + 5);
    std::memset(iv, 0x3c, sizeof iv);
    AesSchedule encrypt, decrypt;
    encrypt.setencrypt(key);
    decrypt.setdecrypt(key);

    std::vector<unsigned char> in(sizes[3], 0x5a), out(sizes[3]);
    for (unsigned size : sizes)
        printrow(path, "cbcencrypt", size, megabytespersecond(size, [&] {
                     cbcencrypt(in.data(), out.data(), (int)size, iv, encrypt);
                 }));
    for (unsigned size : sizes)
        printrow(path, "cbcdecrypt", size, megabytespersecond(size, [&] {
                     cbcdecrypt(in.data(), out.data(), (int)size, iv, decrypt);
                 }));
    for (unsigned size : sizes)
        printrow(path, "sha256", size, megabytespersecond(size, [&] {
                     sha256(in.data(), size, digest);
                     in[0] = digest[0];  // keeps the hashing from being hoisted out of the loop
                 }));
}

}  // namespace

int main() {
    aesbuildtables();
    std::printf("%-8s %-11s %8s %11s\n", "path", "operation", "size", "ours MB/s");
    setaespath(CryptoPath::portable);
    setsha256path(CryptoPath::portable);
    measure("portable");
    if (setaespath(CryptoPath::hardware) && setsha256path(CryptoPath::hardware))
        measure("hardware");
    else
        std::printf("no hardware path: this processor lacks AES-NI or the SHA extensions\n");
    return 0;
}
