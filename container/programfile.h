// What the program part of a carrier is: its version resource (read from the PE file itself, in
// portable code, so that hushpad-cli judges a Hushpad.exe the same way natively and on Windows,
// and the program judges a carrier the same way before it starts one) and its SHA-256, which a
// user compares with the published one.
#pragma once

#include <cstdint>
#include <string>

struct ProgramFacts {
    // The bytes start as a PE image does: an MZ header pointing to a PE signature and headers.
    bool image = false;
    // A PE image with nothing cut short: its headers, the raw data of every section, and the
    // symbol and certificate tables where it has them, all lie within the bytes given.
    bool complete = false;
    // The optional header's CheckSum is set (not 0), and it is the sum of the bytes given as
    // the system's CheckSumMappedFile computes it: 16-bit words added with the carry folded
    // back, the field itself taken as 0, then the length added. The shipped program gets it at
    // the build, so a section zeroed or changed anywhere shows.
    bool checksumset = false;
    bool checksummatches = false;
    // complete, with its checksum set and matching: the program a carrier may start with.
    bool whole = false;
    // The version resource names Hushpad as its resource script does: ProductName and
    // InternalName "Hushpad", OriginalFilename "Hushpad.exe".
    bool hushpad = false;
    std::string fileversion;     // FileVersion as UTF-8; empty when there is none
    std::string productversion;  // ProductVersion as UTF-8; empty when there is none
};

// Reads the headers and the version resource of the program held in the first length bytes of
// path (a PE image), and sums those bytes for the checksum. Anything that is not a PE image with
// a sound version resource gives facts with hushpad false and no versions; only bytes inside the
// PE's own bounds are trusted. What is complete or Hushpad's in the first n bytes is so in any
// more of them (the checksum is of exactly the length given).
ProgramFacts programfacts(const std::string& path, uint32_t length);

// The SHA-256 of the first length bytes of path, in lower-case hex; false when they cannot all
// be read.
bool programdigest(const std::string& path, uint32_t length, std::string& hex);
