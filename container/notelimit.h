// The most characters a note holds: the text limit of the program's editor, in UTF-16 units with
// a line break counted once. On Windows the editor cuts a longer text when it is put in, and the
// next save would store it cut, so every road into a note keeps to it (the program and the CLI).
#pragma once

#include <cstdint>

constexpr uint32_t notelimit = 0x400000;
