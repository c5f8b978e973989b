// The portable half of the paths in the seam: the directory part and the temporary names.
#include <cstdio>
#include <cstdlib>

#include "os.h"

std::string dirpart(const std::string& path) {
    size_t n = dirpartsize(path);
    return n == 0 ? path : path.substr(0, n);
}

bool tempname(const std::string& prefix, const char* base, const char* extension,
              std::string& out) {
    char name[pathlimit];
    int n = std::snprintf(name, sizeof name, "%s%s-%04X.%s", prefix.c_str(), base,
                          static_cast<unsigned>(std::rand() & 0x7FFF), extension);
    if (n < 0 || n >= static_cast<int>(sizeof name)) return false;
    out = name;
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
