// Hex for the tests' known-answer tables: bytes as lower-case digits, and digits (either case,
// blanks between groups allowed) back to bytes. Header-only, so every test program can use it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

inline std::string hex(const unsigned char* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

inline std::string hex(const std::vector<unsigned char>& bytes) {
    return hex(bytes.data(), bytes.size());
}

inline std::vector<unsigned char> unhex(const std::string& digits) {
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::vector<unsigned char> out;
    for (size_t i = 0; i < digits.size();) {
        if (digits[i] == ' ') {
            ++i;
            continue;
        }
        if (i + 1 >= digits.size()) break;
        out.push_back(static_cast<unsigned char>(nibble(digits[i]) << 4 | nibble(digits[i + 1])));
        i += 2;
    }
    return out;
}
