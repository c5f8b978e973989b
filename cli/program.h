// What the program part of a carrier is: its version resource (read from the PE file itself, in
// portable code, so that the tool judges a Hushpad.exe the same way natively and on Windows) and
// its SHA-256, which a user compares with the published one.
#pragma once

#include <cstdint>
#include <string>

struct ProgramFacts {
    // The version resource names Hushpad as its resource script does: ProductName and
    // InternalName "Hushpad", OriginalFilename "Hushpad.exe".
    bool hushpad = false;
    std::string fileversion;     // FileVersion as UTF-8; empty when there is none
    std::string productversion;  // ProductVersion as UTF-8; empty when there is none
};

// Reads the version resource of the program held in the first length bytes of path (a PE
// image). Anything that is not a PE image with a sound version resource gives facts with
// hushpad false and no versions; only bytes inside the PE's own bounds are trusted.
ProgramFacts programfacts(const std::string& path, uint32_t length);

// The SHA-256 of the first length bytes of path, in lower-case hex; false when they cannot all
// be read.
bool programdigest(const std::string& path, uint32_t length, std::string& hex);
