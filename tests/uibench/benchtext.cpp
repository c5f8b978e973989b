// The benchmark notes, the clock and the median.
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
constexpr int numberwidth = 5;
// With Chinese text Wine's RichEdit spends its time on font fallback, and a 1 MB stream then
// takes anywhere from 1.6 s to 8.4 s from one run to the next: the ASCII note carries the
// figures that compare Hushpad's own steps, the Chinese one shows what a user of it meets.
const wchar_t asciibody[] =
    L" Dear diary: the quick brown fox jumps over the lazy dog, again and again.";
const wchar_t chinesebody[] = L"親愛的日記：敏捷的棕色狐狸一次又一次跳過懶狗，天氣晴朗。";

}  // namespace

const char token[] = "qzxjv";
const char replacement[] = "KWPYB";

std::wstring notetext(int length, Script script) {
    std::wstring text;
    text.reserve(static_cast<size_t>(length));
    const std::wstring body(script == Script::ascii ? asciibody : chinesebody);
    for (int line = 0; static_cast<int>(text.size()) < length; ++line) {
        wchar_t number[16];
        wsprintfW(number, L"%05d", line % 100000);
        std::wstring row = number;
        while (static_cast<int>(row.size()) < linewidth)
            row += body;
        row.resize(linewidth);
        text += row;
        text += L"\r\n";
    }
    text.resize(static_cast<size_t>(length));
    return text;
}

std::wstring tokentext(int length, int matches) {
    std::wstring text = notetext(length);
    const int tokenwidth = sizeof token - 1;
    const int row = linewidth + 2;
    int free = 0;  // the first position the next token may take
    for (int i = 0; i < matches; ++i) {
        int at = std::max(static_cast<int>(static_cast<long long>(i) * length / matches), free);
        int column = at % row;
        if (column < numberwidth)
            at += numberwidth - column;
        else if (column + tokenwidth > linewidth)
            at += row - column + numberwidth;
        if (at + tokenwidth > length) break;
        for (int k = 0; k < tokenwidth; ++k)
            text[static_cast<size_t>(at + k)] = static_cast<wchar_t>(token[k]);
        free = at + tokenwidth;
    }
    return text;
}

std::string toutf8(const std::wstring& wide) {
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    if (n)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n,
                            nullptr, nullptr);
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
