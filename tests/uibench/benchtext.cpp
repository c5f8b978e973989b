// The benchmark note, the clock and the median.
#include "benchtext.h"

#include <windows.h>

#include <algorithm>

namespace uibench {

namespace {

// Paragraphs of 1,022 code units, then CR LF: 4,096 of them make exactly notelength. Wine's
// RichEdit takes time that grows with the square of the number of paragraphs: with 62-character
// lines 1 M characters stream in 0.7 s, 1.5 M in 7 s and 2 M in 43 s, so a note of short lines
// would measure that alone, for minutes per repetition.
constexpr int linewidth = 1022;
// ASCII only: with Chinese text Wine's RichEdit spends its time on font fallback, and a 1 MB
// stream then takes anywhere from 1.6 s to 8.4 s from one run to the next, which would bury
// every difference the benchmark is after.
const wchar_t linebody[] =
    L" Dear diary: the quick brown fox jumps over the lazy dog, again and again.";

}  // namespace

std::wstring notetext() {
    std::wstring text;
    text.reserve(notelength);
    const std::wstring body(linebody);
    for (int line = 0; static_cast<int>(text.size()) < notelength; ++line) {
        wchar_t number[16];
        wsprintfW(number, L"%05d", line % 100000);
        std::wstring row = number;
        while (static_cast<int>(row.size()) < linewidth)
            row += body;
        row.resize(linewidth);
        text += row;
        text += L"\r\n";
    }
    text.resize(notelength);
    return text;
}

std::string noteutf8() {
    std::wstring wide = notetext();
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr,
                        nullptr);
    return out;
}

double now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace uibench
