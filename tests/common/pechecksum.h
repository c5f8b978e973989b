// What the PE checksum can tell of a program's bytes, for the tests that zero a section of one.
#pragma once

#include <cstdint>
#include <string>

// Whether the PE checksum can tell that bytes were zeroed: its 16-bit words are added with the
// carry folded back, so words that add up to a multiple of 0xFFFF (the four 0xFFFF words that
// are all of Hushpad.exe's .tls, say) sum to the same whether they are there or zero.
inline bool checksumtells(const std::string& bytes) {
    uint64_t sum = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        sum += static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (bytes.size() % 2) sum += static_cast<unsigned char>(bytes.back());
    return sum % 0xFFFF != 0;
}
