// The program part of a carrier: its PE version resource and its digest.
#include "programfile.h"

#include <cstring>
#include <vector>

#include "bytes.h"
#include "os.h"
#include "sha256.h"

namespace {

// The program's bytes, read where asked and never beyond its first length bytes.
class Image {
public:
    Image(const std::string& path, uint32_t length)
        : f(path.c_str(), FileMode::read), length(length) {}

    bool get(uint32_t at, void* out, uint32_t n) {
        if (at > length || n > length - at || at > INT32_MAX) return false;
        return n == 0 || (f.seek(static_cast<int32_t>(at)) && f.read(out, n));
    }
    bool u16(uint32_t at, uint32_t& value) {
        unsigned char b[2];
        if (!get(at, b, 2)) return false;
        value = b[0] | b[1] << 8;
        return true;
    }
    bool u32(uint32_t at, uint32_t& value) {
        unsigned char b[4];
        if (!get(at, b, 4)) return false;
        value = dec32le(b);
        return true;
    }

private:
    file f;
    uint32_t length;
};

struct Section {
    uint32_t address, size, rawsize, rawoffset;
};

// Where the image keeps the bytes of a relative virtual address; false outside every section's
// raw data.
bool fileoffset(const std::vector<Section>& sections, uint32_t rva, uint32_t n, uint32_t& at) {
    for (const Section& s : sections) {
        if (rva < s.address) continue;
        uint32_t into = rva - s.address;
        if (into >= s.rawsize || n > s.rawsize - into) continue;
        at = s.rawoffset + into;
        return true;
    }
    return false;
}

// The first entry of the resource directory at offset dir (from the start of the resource
// section) whose id is id, or any entry when id is 0: its OffsetToData word.
bool resourceentry(Image& image, uint32_t base, uint32_t dir, uint32_t id, uint32_t& data) {
    uint32_t named, ids;
    if (!image.u16(base + dir + 12, named) || !image.u16(base + dir + 14, ids)) return false;
    for (uint32_t i = 0; i < named + ids; ++i) {
        uint32_t name, offset;
        if (!image.u32(base + dir + 16 + 8 * i, name) ||
            !image.u32(base + dir + 20 + 8 * i, offset))
            return false;
        if (id == 0 || name == id) {
            data = offset;
            return true;
        }
    }
    return false;
}

// What the headers say of an image: its sections, where its resources are, and whether all it
// names lies within its bytes.
struct Layout {
    std::vector<Section> sections;
    uint32_t resourcerva = 0;
    uint32_t checksumat = 0;  // where the optional header keeps its CheckSum
    uint32_t checksum = 0;
    bool whole = false;
};

// The sum of CheckSumMappedFile over the first length bytes, the 4 at skip taken as 0. False
// when they cannot all be read.
bool checksumof(Image& image, uint32_t length, uint32_t skip, uint32_t& sum) {
    std::vector<unsigned char> chunk(65536);
    uint32_t folded = 0;
    for (uint32_t at = 0; at < length;) {
        uint32_t n = length - at < chunk.size() ? length - at : static_cast<uint32_t>(chunk.size());
        if (!image.get(at, chunk.data(), n)) return false;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t offset = at + i;
            if (offset >= skip && offset < skip + 4) chunk[i] = 0;
        }
        // Chunks are even in length, so words never straddle two; an odd last byte is a word
        // with a zero high byte.
        for (uint32_t i = 0; i < n; i += 2) {
            folded += chunk[i] | (i + 1 < n ? chunk[i + 1] << 8 : 0);
            folded = (folded & 0xFFFF) + (folded >> 16);
        }
        at += n;
    }
    sum = ((folded & 0xFFFF) + (folded >> 16)) + length;
    return true;
}

// The headers and the section table of a PE image; false for bytes that are not one (no MZ and
// PE signature, or headers that cannot be read).
bool readlayout(Image& image, uint32_t length, Layout& layout) {
    unsigned char dos[64];
    if (!image.get(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return false;
    uint32_t pe = dec32le(dos + 0x3C);
    unsigned char head[24];
    if (!image.get(pe, head, sizeof head) || std::memcmp(head, "PE\0\0", 4) != 0) return false;
    uint32_t count = head[6] | head[7] << 8;
    uint32_t symbols = dec32le(head + 12), symbolcount = dec32le(head + 16);
    uint32_t optionalsize = head[20] | head[21] << 8;
    uint32_t optional = pe + 24;
    uint32_t magic, directories, headersize;
    if (!image.u16(optional, magic) || !image.u32(optional + 60, headersize)) return false;
    // PE32 and PE32+ differ in where the data directories start.
    uint32_t dirs = magic == 0x10B ? 96 : magic == 0x20B ? 112 : 0;
    if (dirs == 0 || !image.u32(optional + dirs - 4, directories) || directories < 3 ||
        dirs + 8 * 3 > optionalsize)
        return false;
    if (!image.u32(optional + dirs + 16, layout.resourcerva)) return false;
    layout.checksumat = optional + 64;
    if (!image.u32(layout.checksumat, layout.checksum)) return false;
    uint32_t table = optional + optionalsize;
    for (uint32_t i = 0; i < count && i < 96; ++i) {
        unsigned char s[40];
        if (!image.get(table + 40 * i, s, sizeof s)) return true;
        layout.sections.push_back(
            {dec32le(s + 12), dec32le(s + 8), dec32le(s + 16), dec32le(s + 20)});
    }
    // The loader refuses an image whose headers or sections reach past the end of the file ("not
    // a valid Win32 application"); a program cut short in its last section still has a sound
    // version resource, so only this tells it from a whole one.
    auto within = [length](uint64_t at, uint64_t n) { return at + n <= length; };
    bool whole = count <= 96 && within(table, 40ull * count) &&
                 headersize >= table + 40ull * count && within(0, headersize);
    for (const Section& s : layout.sections)
        whole = whole && (s.rawsize == 0 || within(s.rawoffset, s.rawsize));
    // The COFF symbol table with its string table's length word, and the certificate table (its
    // directory holds a file offset, not an address), where an image has them.
    if (symbols != 0) whole = whole && within(symbols, 18ull * symbolcount + 4);
    uint32_t certificates = 0, certificatesize = 0;
    if (directories > 4 && dirs + 8 * 5 <= optionalsize &&
        (!image.u32(optional + dirs + 32, certificates) ||
         !image.u32(optional + dirs + 36, certificatesize)))
        whole = false;
    if (certificates != 0) whole = whole && within(certificates, certificatesize);
    layout.whole = whole;
    return true;
}

// The VS_VERSIONINFO block as raw bytes: RT_VERSION (16), then any name and any language.
bool versionblock(Image& image, const Layout& layout, std::vector<unsigned char>& block) {
    const std::vector<Section>& sections = layout.sections;
    uint32_t base;
    if (layout.resourcerva == 0 || !fileoffset(sections, layout.resourcerva, 16, base))
        return false;
    uint32_t entry = 0;
    // Type, name, language: the high bit marks a subdirectory, which the first two must be.
    if (!resourceentry(image, base, 0, 16, entry) || !(entry & 0x80000000u)) return false;
    if (!resourceentry(image, base, entry & 0x7FFFFFFFu, 0, entry) || !(entry & 0x80000000u))
        return false;
    if (!resourceentry(image, base, entry & 0x7FFFFFFFu, 0, entry) || (entry & 0x80000000u))
        return false;
    uint32_t datarva, datasize, at;
    if (!image.u32(base + entry, datarva) || !image.u32(base + entry + 4, datasize)) return false;
    // A version resource is a few kilobytes; anything far larger is not one.
    if (datasize < 6 || datasize > 65536 || !fileoffset(sections, datarva, datasize, at))
        return false;
    block.resize(datasize);
    return image.get(at, block.data(), datasize);
}

uint32_t word(const std::vector<unsigned char>& b, uint32_t at) {
    return b[at] | b[at + 1] << 8;
}

uint32_t align4(uint32_t n) {
    return (n + 3) & ~3u;
}

// A UTF-16 text from at up to its zero or end, as UTF-8; next becomes the offset behind the zero.
std::string utf16(const std::vector<unsigned char>& b, uint32_t at, uint32_t end, uint32_t& next) {
    std::string out;
    while (at + 2 <= end) {
        uint32_t c = word(b, at);
        at += 2;
        if (c == 0) break;
        if (c >= 0xD800 && c < 0xDC00 && at + 2 <= end && word(b, at) >= 0xDC00 &&
            word(b, at) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (word(b, at) - 0xDC00);
            at += 2;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    next = at;
    return out;
}

// One node of the version tree (wLength, wValueLength, wType, key, value, children) at at,
// within end; false for one that does not fit.
struct Node {
    uint32_t end = 0;  // behind its last byte
    std::string key;
    uint32_t value = 0;     // where its value starts
    uint32_t children = 0;  // where its first child starts
    std::string text;       // the value of a text node (wType 1)
};

bool node(const std::vector<unsigned char>& b, uint32_t at, uint32_t end, Node& n) {
    if (at + 6 > end) return false;
    uint32_t length = word(b, at), valuelength = word(b, at + 2), type = word(b, at + 4);
    if (length < 6 || length > end - at) return false;
    n.end = at + length;
    uint32_t next;
    n.key = utf16(b, at + 6, n.end, next);
    n.value = align4(next);
    if (n.value > n.end) return false;
    // A text's value length counts characters (some tools count bytes, so the text is read up to
    // its zero instead); a binary one's bytes.
    uint32_t valuebytes = type == 1 ? 2 * valuelength : valuelength;
    if (type == 1 && valuelength > 0) n.text = utf16(b, n.value, n.end, next);
    n.children = valuebytes > n.end - n.value ? n.end : align4(n.value + valuebytes);
    return true;
}

}  // namespace

ProgramFacts programfacts(const std::string& path, uint32_t length) {
    ProgramFacts facts;
    Image image(path, length);
    Layout layout;
    if (!readlayout(image, length, layout)) return facts;
    facts.image = true;
    facts.complete = layout.whole;
    uint32_t sum = 0;
    facts.checksumset = layout.checksum != 0;
    facts.checksummatches =
        checksumof(image, length, layout.checksumat, sum) && sum == layout.checksum;
    facts.whole = facts.complete && facts.checksumset && facts.checksummatches;
    std::vector<unsigned char> b;
    if (!versionblock(image, layout, b)) return facts;
    Node root;
    uint32_t size = static_cast<uint32_t>(b.size());
    if (!node(b, 0, size, root) || root.key != "VS_VERSION_INFO") return facts;
    std::string product, internal, original;
    for (uint32_t at = root.children; at < root.end;) {
        Node info;
        if (!node(b, at, root.end, info)) break;
        if (info.key == "StringFileInfo") {
            for (uint32_t t = info.children; t < info.end;) {
                Node table;
                if (!node(b, t, info.end, table)) break;
                for (uint32_t s = table.children; s < table.end;) {
                    Node value;
                    if (!node(b, s, table.end, value)) break;
                    if (value.key == "ProductName") product = value.text;
                    if (value.key == "InternalName") internal = value.text;
                    if (value.key == "OriginalFilename") original = value.text;
                    if (value.key == "FileVersion") facts.fileversion = value.text;
                    if (value.key == "ProductVersion") facts.productversion = value.text;
                    s = align4(value.end);
                }
                t = align4(table.end);
            }
        }
        at = align4(info.end);
    }
    facts.hushpad = product == "Hushpad" && internal == "Hushpad" && original == "Hushpad.exe";
    return facts;
}

bool programdigest(const std::string& path, uint32_t length, std::string& hex) {
    file f(path.c_str(), FileMode::read);
    Sha256 context;
    context.init();
    std::vector<unsigned char> buffer(65536);
    for (uint32_t left = length; left > 0;) {
        uint32_t n = left < buffer.size() ? left : static_cast<uint32_t>(buffer.size());
        if (!f.read(buffer.data(), n)) return false;
        context.update(buffer.data(), n);
        left -= n;
    }
    unsigned char digest[32];
    context.finish(digest);
    static const char digits[] = "0123456789abcdef";
    hex.clear();
    for (unsigned char d : digest) {
        hex += digits[d >> 4];
        hex += digits[d & 15];
    }
    return true;
}
