// Throughput of our AES-256-CBC and SHA-256 beside OpenSSL's at four message sizes, and of sealing
// and unsealing a 12 MiB note; ends with our speed as a ratio of OpenSSL's. --path=portable (the
// default) sets our table-driven code beside OpenSSL's software path, --path=hardware our AES-NI
// and SHA-extension code beside OpenSSL's own use of them. OpenSSL reads its capability mask once,
// as libcrypto loads, so each path is a process of its own.
#include <benchmark/benchmark.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "aes.h"
#include "plaintext.h"
#include "sealednote.h"
#include "sha256.h"

namespace {

// Masks AES-NI and PCLMULQDQ (CPUID.1:ECX bits 25 and 1, bits 57 and 33 of the first word) and
// the SHA extensions (CPUID.7:EBX bit 29, in the second word), so OpenSSL runs the best code it
// has without the dedicated instructions. It must be in the environment at exec.
const char* const softwareonly = "~0x200000200000000:~0x20000000";

const int64_t sizes[] = {16, 1024, 16384, 8 << 20};
const uint32_t notesize = 12u << 20;

const unsigned char key[32] = {0x60, 0x3d, 0xeb, 0x10, 0x15, 0xca, 0x71, 0xbe, 0x2b, 0x73, 0xae,
                               0xf0, 0x85, 0x7d, 0x77, 0x81, 0x1f, 0x35, 0x2c, 0x07, 0x3b, 0x61,
                               0x08, 0xd7, 0x2d, 0x98, 0x10, 0xa3, 0x09, 0x14, 0xdf, 0xf4};
const unsigned char startiv[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

std::vector<unsigned char> pattern(size_t n) {
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (unsigned char)(i * 7 + 1);
    return v;
}

void oursaes(benchmark::State& state, bool encrypt, int64_t n) {
    std::vector<unsigned char> in = pattern(n), out(n);
    aesbuildtables();
    AesSchedule schedule;
    if (encrypt)
        schedule.setencrypt(key);
    else
        schedule.setdecrypt(key);
    unsigned char iv[16];
    std::memcpy(iv, startiv, 16);
    for (auto _ : state) {
        if (encrypt)
            cbcencrypt(in.data(), out.data(), (int)n, iv, schedule);
        else
            cbcdecrypt(in.data(), out.data(), (int)n, iv, schedule);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * n);
}

void opensslaes(benchmark::State& state, bool encrypt, int64_t n) {
    std::vector<unsigned char> in = pattern(n), out(n + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, startiv, encrypt);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    for (auto _ : state) {
        int written = 0;
        if (EVP_CipherUpdate(ctx, out.data(), &written, in.data(), (int)n) != 1 || written != n) {
            state.SkipWithError("EVP_CipherUpdate failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(state.iterations() * n);
}

void ourssha(benchmark::State& state, int64_t n) {
    std::vector<unsigned char> in = pattern(n);
    unsigned char out[32];
    for (auto _ : state) {
        sha256(in.data(), (uint32_t)n, out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * n);
}

void opensslsha(benchmark::State& state, int64_t n) {
    std::vector<unsigned char> in = pattern(n);
    unsigned char out[32];
    // Fetched once: an implicit fetch in every EVP_DigestInit_ex would be timed as hashing.
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    for (auto _ : state) {
        unsigned int written = 0;
        EVP_DigestInit_ex(ctx, md, nullptr);
        EVP_DigestUpdate(ctx, in.data(), (size_t)n);
        EVP_DigestFinal_ex(ctx, out, &written);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
    state.SetBytesProcessed(state.iterations() * n);
}

Plaintext notetext() {
    const std::vector<unsigned char> bytes = pattern(notesize);
    Plaintext text(notesize);
    text.append(bytes.data(), notesize);
    return text;
}

void setpassphrase(SealedNote& note) {
    Plaintext passphrase;
    passphrase.append("correct horse battery staple", 29);  // with its terminating zero
    note.setkey(passphrase);
}

void seal(benchmark::State& state) {
    const Plaintext text = notetext();
    SealedNote note;
    setpassphrase(note);
    for (auto _ : state) {
        note.settext(text);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(notesize));
}

void unseal(benchmark::State& state) {
    SealedNote note;
    setpassphrase(note);
    note.settext(notetext());
    Plaintext out;
    for (auto _ : state) {
        if (!note.gettext(out)) {
            state.SkipWithError("the note did not unseal");
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(notesize));
}

// Keeps each benchmark's bytes per second, preferring the median when repetitions were asked for.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> speed;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            auto rate = run.counters.find("bytes_per_second");
            if (rate == run.counters.end()) continue;
            const std::string name = run.run_name.str();
            if (median || !medians.count(name)) speed[name] = rate->second;
            if (median) medians.insert(name);
        }
    }

private:
    std::set<std::string> medians;
};

std::string sizename(int64_t n) {
    if (n >= (1 << 20)) return std::to_string(n >> 20) + " MiB";
    if (n >= 1024) return std::to_string(n >> 10) + " KiB";
    return std::to_string(n) + " B";
}

void printratios(const std::map<std::string, double>& speed, const char* path, bool withtargets) {
    struct Target {
        const char* operation;
        double least;  // at 16 KiB
    };
    const Target targets[] = {{"cbcencrypt", 1.0}, {"cbcdecrypt", 0.8}, {"sha256", 0.75}};
    const char* mask = std::getenv("OPENSSL_ia32cap");
    std::printf("\nOur %s path's throughput as a ratio of %s's (OPENSSL_ia32cap=%s)\n", path,
                OpenSSL_version(OPENSSL_VERSION), mask ? mask : "unset: every instruction");
    std::printf("%-8s %-11s %8s %11s %13s %7s  %s\n", "path", "operation", "size", "ours MB/s",
                "OpenSSL MB/s", "ratio", withtargets ? "target at 16 KiB" : "");
    for (const Target& t : targets)
        for (int64_t n : sizes) {
            const std::string suffix = "/" + std::to_string(n);
            auto ours = speed.find(std::string(t.operation) + "/ours" + suffix);
            auto theirs = speed.find(std::string(t.operation) + "/openssl" + suffix);
            if (ours == speed.end() || theirs == speed.end()) continue;
            const double ratio = ours->second / theirs->second;
            std::string target;
            if (withtargets && n == 16384)
                target = (ratio >= t.least ? "met, >= " : "MISSED, >= ") +
                         std::to_string(t.least).substr(0, 4);
            std::printf("%-8s %-11s %8s %11.1f %13.1f %7.2f  %s\n", path, t.operation,
                        sizename(n).c_str(), ours->second / 1e6, theirs->second / 1e6, ratio,
                        target.c_str());
        }
    for (const char* name : {"seal", "unseal"}) {
        auto it = speed.find(std::string(name) + "/12 MiB");
        if (it != speed.end())
            std::printf("%-8s %-11s %8s %11.1f %13s %7s  %.1f ms per note\n", path, name,
                        "12 MiB", it->second / 1e6, "-", "-", notesize / it->second * 1e3);
    }
}

}  // namespace

// Takes --name out of argv; true when it was there.
bool takeoption(int& argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) {
            for (int j = i; j < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            return true;
        }
    return false;
}

int main(int argc, char** argv) {
    bool hardware = false;
    for (int i = 1; i < argc; ++i)
        hardware = hardware || std::strcmp(argv[i], "--path=hardware") == 0;
    // The portable path is measured against OpenSSL without its dedicated instructions (unless
    // the caller masked others), the hardware path against OpenSSL with all of them.
    const char* mask = std::getenv("OPENSSL_ia32cap");
    if (hardware ? mask != nullptr : mask == nullptr) {
        if (hardware)
            unsetenv("OPENSSL_ia32cap");
        else
            setenv("OPENSSL_ia32cap", softwareonly, 1);
        execv("/proc/self/exe", argv);
        std::perror("re-executing with OPENSSL_ia32cap changed");
        return 1;
    }
    takeoption(argc, argv, "--path=hardware");
    takeoption(argc, argv, "--path=portable");
    // --no-targets: for runs against other OpenSSL code paths, where the targets do not apply.
    const bool withtargets = !takeoption(argc, argv, "--no-targets") && !hardware;
    const char* path = hardware ? "hardware" : "portable";
    const CryptoPath ours = hardware ? CryptoPath::hardware : CryptoPath::portable;
    if (!setaespath(ours) || !setsha256path(ours)) {
        std::fprintf(stderr, "this processor lacks AES-NI or the SHA extensions\n");
        return 1;
    }

    for (int64_t n : sizes) {
        const std::string suffix = "/" + std::to_string(n);
        benchmark::RegisterBenchmark(("cbcencrypt/ours" + suffix).c_str(), oursaes, true, n);
        benchmark::RegisterBenchmark(("cbcencrypt/openssl" + suffix).c_str(), opensslaes, true, n);
        benchmark::RegisterBenchmark(("cbcdecrypt/ours" + suffix).c_str(), oursaes, false, n);
        benchmark::RegisterBenchmark(("cbcdecrypt/openssl" + suffix).c_str(), opensslaes, false, n);
        benchmark::RegisterBenchmark(("sha256/ours" + suffix).c_str(), ourssha, n);
        benchmark::RegisterBenchmark(("sha256/openssl" + suffix).c_str(), opensslsha, n);
    }
    benchmark::RegisterBenchmark("seal/12 MiB", seal)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("unseal/12 MiB", unseal)->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printratios(reporter.speed, path, withtargets);
    return 0;
}
