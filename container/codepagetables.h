// Windows' conversion of passphrases into the common code pages, reproduced from tables made
// from WideCharToMultiByte (scripts/codepage-tables.sh), for the platforms that have no such
// conversion of their own: the native tool and the web page. Plain C++, no system calls.
#pragma once

#include <cstdint>

#include "passphraseforms.h"

// passphraseform as Windows converts, for formcodepages and 65001 (UTF-8); every other code page
// is not known. Each UTF-16 unit converts on its own, as Windows converts these code pages, so
// a surrogate pair is two units without a form (each '?' where a default is written).
bool tableform(const Plaintext& utf16, unsigned codepage, FormRule rule, Plaintext& out);

// The generated tables (codepagedata.cpp). For code page formcodepages[p] and UTF-16 unit u,
// block b = codepageindex[p][u >> 8] holds the system's bytes of u in codepagebytes[b][u & 255]
// (one byte below 0x100, else lead << 8 | trail) and, in bit u & 7 of
// codepageexact[b][(u & 255) >> 3], whether those bytes are exact.
extern const uint16_t codepageindex[5][256];
extern const uint16_t codepagebytes[][256];
extern const uint8_t codepageexact[][32];
extern const unsigned codepageblocks;
