// Building a 1 MiB text the way Replace All does (two appends per match into a fresh Plaintext)
// at 10,000, 20,000 and 40,000 matches, each as a ratio of one copy of the same bytes into a
// fresh Plaintext.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "plaintext.h"

namespace {

const uint32_t textsize = 1u << 20;
const int64_t matchcounts[] = {10000, 20000, 40000};
// "XXXXX" in UTF-16, as long as the text it replaces.
const uint32_t replacementsize = 10;
const unsigned char replacement[replacementsize] = {'X', 0, 'X', 0, 'X', 0, 'X', 0, 'X', 0};

std::vector<unsigned char> sourcetext() {
    std::vector<unsigned char> v(textsize);
    for (uint32_t i = 0; i < textsize; ++i)
        v[i] = static_cast<unsigned char>(i * 7 + 1);
    return v;
}

// The span before each match, then its replacement: matches evenly spread over the text.
void buildinpieces(const std::vector<unsigned char>& text, int64_t matches) {
    const uint32_t stride = textsize / static_cast<uint32_t>(matches);
    Plaintext out;
    uint32_t at = 0;
    for (int64_t i = 0; i < matches; ++i, at += stride) {
        out.append(text.data() + at, stride - replacementsize);
        out.append(replacement, replacementsize);
    }
    out.append(text.data() + at, textsize - at);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
}

void buildinonecopy(const std::vector<unsigned char>& text, int64_t) {
    Plaintext out;
    out.append(text.data(), textsize);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
}

void replaceall(benchmark::State& state, void (*build)(const std::vector<unsigned char>&, int64_t),
                int64_t matches) {
    const std::vector<unsigned char> text = sourcetext();
    // One untimed build faults the heap's pages in, so the first repetition pays no more than
    // the others.
    build(text, matches);
    for (auto _ : state)
        build(text, matches);
}

// Keeps each benchmark's real time per iteration, preferring the median when repetitions were
// asked for.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            const std::string name = run.run_name.str();
            const double s =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (median || !medians.count(name)) seconds[name] = s;
            if (median) medians.insert(name);
        }
    }

private:
    std::set<std::string> medians;
};

std::string piecesname(int64_t matches) {
    return "replaceall/pieces/" + std::to_string(matches);
}

void printratios(const std::map<std::string, double>& seconds) {
    auto copy = seconds.find("replaceall/onecopy");
    if (copy == seconds.end()) return;
    std::printf("\nBuilding a 1 MiB text in two appends per match, as a ratio of one copy\n");
    std::printf("%8s %10s %14s\n", "matches", "ms", "over one copy");
    for (int64_t matches : matchcounts) {
        auto it = seconds.find(piecesname(matches));
        if (it == seconds.end()) continue;
        std::printf("%8lld %10.3f %14.2f\n", static_cast<long long>(matches), it->second * 1e3,
                    it->second / copy->second);
    }
    std::printf("%8s %10.3f %14s\n", "one copy", copy->second * 1e3, "1.00");
}

}  // namespace

int main(int argc, char** argv) {
    // glibc maps blocks of a megabyte afresh, or trims the heap under them, by a threshold that
    // moves as blocks come and go, so whole repetitions paid page faults that others did not.
    // From the heap and never trimmed, the figures measure the copying and wiping alone.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    benchmark::RegisterBenchmark("replaceall/onecopy", replaceall, buildinonecopy, 0)
        ->Unit(benchmark::kMillisecond);
    for (int64_t matches : matchcounts)
        benchmark::RegisterBenchmark(piecesname(matches).c_str(), replaceall, buildinpieces,
                                     matches)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printratios(reporter.seconds);
    return 0;
}
