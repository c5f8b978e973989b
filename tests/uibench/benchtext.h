// What the program benchmarks share: the 4,194,304-character note, the clock, and the median.
#pragma once

#include <string>
#include <vector>

namespace uibench {

// The length of the benchmark note as the editor reports it (WM_GETTEXTLENGTH, where each CR LF
// counts as two): the editor's own limit, the largest note a user can have.
constexpr int notelength = 4194304;

// The benchmark note in UTF-16LE: notelength code units, numbered paragraphs of ASCII text,
// each ending in CR LF. The same every call, so Hushpad and its baseline get equal work.
std::wstring notetext();
// The note as UTF-8, the form in which a carrier seals it.
std::string noteutf8();

// Seconds on the performance counter.
double now();

// The middle value (the mean of the two middle ones for an even count); 0 for none.
double median(std::vector<double> values);

}  // namespace uibench
