// The tool's temporary files, the part that is the same on every system: their names, the check
// that their destination is unchanged, the last step of a commit, and the discard.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bytes.h"
#include "fileenddata.h"
#include "os.h"
#include "sha256.h"
#include "system.h"

namespace {

const char pattern[] = ".hushpad-cli-";
constexpr size_t patternlength = sizeof pattern - 1;
constexpr size_t digits = 8;

bool upperhex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

}  // namespace

// Prints each of the four random bytes as two digits, so 0A FF 00 3C gives
// .hushpad-cli-0AFF003C.tmp. Without the zero padding of %02X a small byte would shorten the name
// and istooltempname would no longer recognise it.
std::string tooltempname(const std::string& folder) {
    unsigned char bytes[4];
    systemrandom(bytes, sizeof bytes);
    char name[32];
    std::snprintf(name, sizeof name, "%s%02X%02X%02X%02X.tmp", pattern, bytes[0], bytes[1],
                  bytes[2], bytes[3]);
    return folder + name;
}

bool istooltempname(const char* name) {
    // The length, 13 + 8 + 4 = 25 characters, is compared first, so that the fixed offsets used
    // afterwards stay inside name.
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

namespace {

// The digest of the last tail bytes of path, which is size bytes long; false when they cannot
// all be read.
bool taildigest(const std::string& path, uint64_t size, uint32_t tail, unsigned char digest[32]) {
    if (tail > size || size > INT32_MAX) return false;
    file f(path.c_str(), FileMode::read);
    if (!f.seek(static_cast<int32_t>(size - tail))) return false;
    Sha256 context;
    context.init();
    std::vector<unsigned char> buffer(65536);
    for (uint32_t left = tail; left > 0;) {
        uint32_t n = left < buffer.size() ? left : static_cast<uint32_t>(buffer.size());
        if (!f.read(buffer.data(), n)) return false;
        context.update(buffer.data(), n);
        left -= n;
    }
    context.finish(digest);
    return true;
}

}  // namespace

FileStamp stampfile(const std::string& path) {
    FileStamp stamp;
    if (!filestatus(path, stamp.exists, stamp.size, stamp.written)) return stamp;
    if (stamp.exists) {
        // Anything but a regular file (a FIFO would hold the open) is left to the caller's own
        // refusal.
        std::string kind;
        if (checkregular(path, kind) != FileOpen::ok) return stamp;
        const uint32_t header = FileEndData::endheadersize;
        stamp.tail = stamp.size < header ? static_cast<uint32_t>(stamp.size) : header;
        // Read here rather than taken from the carrier's reading, which comes after the stamp,
        // so that any change after the stamp shows.
        unsigned char end[header];
        if (stamp.size >= header && stamp.size <= INT32_MAX) {
            file f(path.c_str(), FileMode::read);
            if (f.seek(static_cast<int32_t>(stamp.size - header)) && f.read(end, header) &&
                dec32le(end) == FileEndData::endmarker && dec32le(end + 4) <= stamp.size - header)
                stamp.tail = dec32le(end + 4) + header;
        }
        if (!taildigest(path, stamp.size, stamp.tail, stamp.digest)) return stamp;
    }
    stamp.valid = true;
    return stamp;
}

bool stillstamped(const std::string& path, const FileStamp& stamp) {
    FileStamp now;
    if (!stamp.valid || !filestatus(path, now.exists, now.size, now.written) ||
        now.exists != stamp.exists)
        return false;
    if (!stamp.exists) return true;
    std::string kind;
    return now.size == stamp.size && now.written == stamp.written &&
           checkregular(path, kind) == FileOpen::ok &&
           taildigest(path, now.size, stamp.tail, now.digest) &&
           std::memcmp(now.digest, stamp.digest, sizeof now.digest) == 0;
}

bool TemporaryFile::moveonto(const std::string& destination) {
    if (guarded && !stillstamped(destination, expected)) {
        changed = true;
        discard();
        return false;
    }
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
