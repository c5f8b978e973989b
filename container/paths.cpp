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

namespace {

// The short form of a save's temporary: "~" and digits hexadecimal digits.
std::string shortsavename(const std::string& folder, int digits) {
    unsigned number = static_cast<unsigned>(std::rand() & 0x7FFF);
    std::string name = folder + '~';
    for (int i = 0; i < digits; ++i, number >>= 4)
        name += "0123456789ABCDEF"[number & 0xF];
    return name;
}

bool ishexdigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool longsavenamefits(const std::string& folder) {
    return pathunits(folder) + 16 < pathlimit;
}

bool freesavetempname(const std::string& destination, std::string& out) {
    std::string folder = dirpart(destination);
    if (folder.size() == destination.size()) folder.clear();
    if (longsavenamefits(folder)) return freetempname(folder, "Hushpad", "tmp", out);
    size_t room = pathlimit - 1 - pathunits(folder);
    if (pathunits(folder) >= pathlimit - 2) return false;
    int digits = room - 1 < 4 ? static_cast<int>(room - 1) : 4;
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string name = shortsavename(folder, digits);
        if (!fileexists(name.c_str())) {
            out = std::move(name);
            return true;
        }
    }
    return false;
}

bool issavetempname(const std::string& folder, const std::string& name) {
    if (name.size() == 16 && name.compare(0, 8, "Hushpad-") == 0 &&
        name.compare(12, 4, ".tmp") == 0) {
        for (int i = 8; i < 12; ++i)
            if (!ishexdigit(name[i])) return false;
        return true;
    }
    // The short forms only where the long one does not fit, so that elsewhere no file of the
    // user's that happens to look like one is taken for a leftover.
    if (longsavenamefits(folder) || name.size() < 2 || name.size() > 5 || name[0] != '~')
        return false;
    for (size_t i = 1; i < name.size(); ++i)
        if (!ishexdigit(name[i])) return false;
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
