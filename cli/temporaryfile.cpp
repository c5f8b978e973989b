// The tool's temporary files, the part that is the same on every system: their names, the last
// step of a commit, and the discard.
#include <cstdio>
#include <cstring>

#include "os.h"
#include "system.h"

namespace {

const char pattern[] = ".hushpad-cli-";
constexpr size_t patternlength = sizeof pattern - 1;
constexpr size_t digits = 8;

bool upperhex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::string tooltempname(const std::string& folder) {
    unsigned char bytes[4];
    systemrandom(bytes, sizeof bytes);
    char name[32];
    std::snprintf(name, sizeof name, "%s%02X%02X%02X%02X.tmp", pattern, bytes[0], bytes[1],
                  bytes[2], bytes[3]);
    return folder + name;
}

bool istooltempname(const char* name) {
    if (std::strlen(name) != patternlength + digits + 4 ||
        std::strncmp(name, pattern, patternlength) != 0 ||
        std::strcmp(name + patternlength + digits, ".tmp") != 0)
        return false;
    for (size_t i = patternlength; i < patternlength + digits; ++i)
        if (!upperhex(name[i])) return false;
    return true;
}

std::string tooltempglob(const std::string& folder) {
    return folder + pattern + "*.tmp";
}

bool TemporaryFile::moveonto(const std::string& destination) {
    if (linked.empty() || !replacefile(linked.c_str(), destination.c_str())) {
        discard();
        return false;
    }
    linked.clear();
    name.clear();
    unmark();
    return true;
}

void TemporaryFile::discard() {
    if (fd >= 0) closedescriptor(fd);
    fd = -1;
    if (!linked.empty()) removefile(linked.c_str());
    linked.clear();
    name.clear();
    unmark();
}
