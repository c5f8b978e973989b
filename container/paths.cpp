// The portable half of the paths in the seam: the directory part and the temporary names.
#include <cstdlib>
#include <utility>

#include "os.h"

size_t pathunits(const std::string& path) {
    size_t units = 0;
    for (unsigned char c : path) {
        // Continuation bytes add nothing; a four-byte sequence is a surrogate pair.
        if ((c & 0xC0) != 0x80) ++units;
        if (c >= 0xF0) ++units;
    }
    return units;
}

std::string dirpart(const std::string& path) {
    size_t n = dirpartsize(path);
    return n == 0 ? path : path.substr(0, n);
}

// Built without snprintf, which would bring the C library's whole formatter into the program.
bool tempname(const std::string& prefix, const char* base, const char* extension,
              std::string& out) {
    unsigned number = static_cast<unsigned>(std::rand() & 0x7FFF);
    char digits[] = "-0000.";
    for (int i = 4; i >= 1; --i, number >>= 4)
        digits[i] = "0123456789ABCDEF"[number & 0xF];
    std::string name = prefix;
    name += base;
    name += digits;
    name += extension;
    if (pathunits(name) >= pathlimit) return false;
    out = std::move(name);
    return true;
}

bool freetempname(const std::string& prefix, const char* base, const char* extension,
                  std::string& out) {
    for (int attempt = 0; attempt < 64; ++attempt) {
        if (!tempname(prefix, base, extension, out)) return false;
        if (!fileexists(out.c_str())) return true;
    }
    return false;
}
