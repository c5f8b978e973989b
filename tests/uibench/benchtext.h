// What the program benchmarks share: the benchmark notes, the clock, and the median.
#pragma once

#include <string>
#include <vector>

namespace uibench {

// The length of the largest benchmark note as the editor reports it (WM_GETTEXTLENGTH, where
// each CR LF counts as two): the editor's own limit, the largest note a user can have.
constexpr int notelength = 4194304;
// The sizes over which the figures are shown growing: 64 K, 512 K and 4 M characters.
constexpr int notesizes[] = {65536, 524288, notelength};

enum class Script { ascii, chinese };

// A benchmark note in UTF-16LE: length code units (a multiple of 1,024) in numbered paragraphs
// of 1,022 units, each ending in CR LF. Chinese paragraphs hold BMP characters only, so there
// too a code unit is a character. The same every call, so Hushpad and its baseline get equal work.
std::wstring notetext(int length = notelength, Script script = Script::ascii);

// Five letters found nowhere else in an ASCII note (in any case), and what Replace All makes
// of them: the same length, so the note keeps its size.
extern const char token[];
extern const char replacement[];
// The ASCII note of length with token written over it exactly matches times, evenly spread and
// never across a line break or a paragraph's number (matches at most length / 16).
std::wstring tokentext(int length, int matches);

std::string toutf8(const std::wstring& wide);

// Seconds on the performance counter.
double now();

// The middle value (the mean of the two middle ones for an even count); 0 for none.
double median(std::vector<double> values);

}  // namespace uibench
