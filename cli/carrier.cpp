// Opening a carrier for the tool, the program part of a file, and the temporary name of a save.
#include "carrier.h"

#include <vector>

#include "file.h"
#include "fileenddata.h"
#include "system.h"

namespace {

// Where the note header keeps paddedlength; only read to word the diagnosis of trailer data
// that the parser has already refused.
constexpr uint32_t paddedoffset = 56;

// Needs at + 3 inside data; the one caller checks the header size first. The cast keeps a top byte
// of 0x80 or more from being shifted into the sign bit of an int. Bytes 10 01 00 00 (hex) give
// 0x110, that is 272.
uint32_t littleendian(const std::vector<unsigned char>& data, uint32_t at) {
    return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

std::string number(uint32_t value) {
    return std::to_string(value);
}

// Why data is not trailer data, for the cases the parser refuses.
std::string refusal(const std::vector<unsigned char>& data) {
    // The tests run from the coarsest to the finest, and the size test has to lead: both the
    // comparison of the first eight bytes and the read at paddedoffset rely on a whole header
    // being there.
    uint32_t size = static_cast<uint32_t>(data.size());
    if (size < SealedNote::headersize)
        return "the trailer is too short for a note header (" + number(size) + " bytes)";
    // A newly built note supplies the expected leading bytes, so no second copy of them has to be
    // kept in step here.
    SealedNote fresh;
    for (int i = 0; i < 8; ++i)
        if (data[i] != fresh.header()[i]) return "the trailer does not start with a Hushpad note";
    uint32_t padded = littleendian(data, paddedoffset);
    // Cannot wrap below zero, since shorter data has already been turned away.
    uint32_t payload = size - SealedNote::headersize;
    if (payload < padded)
        return "the payload is truncated (" + number(payload) + " of " + number(padded) + " bytes)";
    return "the trailer holds " + number(payload) + " payload bytes, the note header says " +
           number(padded);
}

}  // namespace

// The state starts as unreadable and is replaced only once something more exact is known, so an
// early return without setting it reports an unreadable file.
CarrierInfo inspectcarrier(const std::string& path, SealedNote& note) {
    CarrierInfo info;
    if (checkregular(path, info.problem) == FileOpen::notregular) {
        info.state = CarrierState::notregular;
        return info;
    }
    {
        // The inner scope ends this file object before FileEndData opens the same path.
        file f(path.c_str(), false, false);
        info.filesize = f.size();
    }
    if (!pathexists(path)) {
        info.state = CarrierState::missing;
        return info;
    }
    try {
        FileEndData trailer(path, true);
        if (!trailer.found()) {
            // An unopenable file reads as one without a trailer; tell the two apart.
            file f(path.c_str(), false, false);
            char probe;
            // An empty file has no byte to read, so a seek to its start stands in for the one-byte
            // probe.
            bool readable = info.filesize == 0 ? f.seek(0) : f.read(&probe, 1);
            info.state = readable ? CarrierState::nonote : CarrierState::unreadable;
            return info;
        }
        // Set before the payload is read or parsed, so that a damaged note still tells where the
        // program in front of it ends.
        info.trailer = true;
        info.offset = trailer.offset();
        info.length = trailer.length();
        std::vector<unsigned char> data;
        // Leaves the state at unreadable, though trailer, offset and length are already filled in.
        if (!trailer.read(data)) return info;
        if (!note.parse(data)) {
            info.state = CarrierState::damaged;
            info.problem = refusal(data);
            return info;
        }
    } catch (const FileEndData::FEDError& error) {
        info.state = CarrierState::damaged;
        // The exception is told apart by its text alone; if that string changes in FileEndData,
        // this case falls into the general wording.
        info.problem = std::string(error.what()) == "FileEndData::header"
                           ? "the end header gives a trailer length beyond the start of the file"
                           : "the end header cannot be read";
        return info;
    }
    // Both lengths come from a header the parser accepted. A text of 20 in a padding of 16 stops
    // here; a text of 20 in a padding of 24 passes this test but fails the next, as 24 leaves 8
    // over. Zero for both counts as a note.
    if (note.textlength() > note.paddedlength()) {
        info.state = CarrierState::damaged;
        info.problem = "the text length (" + number(note.textlength()) +
                       ") exceeds the padded length (" + number(note.paddedlength()) + ")";
    } else if (note.paddedlength() % 16 != 0) {
        info.state = CarrierState::damaged;
        info.problem = "the padded length (" + number(note.paddedlength()) +
                       ") is not a whole number of cipher blocks";
    } else {
        info.state = CarrierState::note;
    }
    return info;
}

// Looks only at the end header, never at the note itself, so a carrier whose note is damaged still
// yields its program. On false only problem is meaningful: length may have been overwritten on the
// way.
bool programpart(const std::string& path, uint32_t& length, std::string& problem) {
    std::string kind;
    if (checkregular(path, kind) == FileOpen::notregular) {
        problem = "it is not a regular file (" + kind + ")";
        return false;
    }
    try {
        FileEndData trailer(path, true);
        if (trailer.found()) {
            length = trailer.offset();
            return true;
        }
    } catch (const FileEndData::FEDError&) {
        problem = "its end header is damaged, so where the program ends is unknown";
        return false;
    }
    file f(path.c_str(), false, false);
    length = f.size();
    char probe;
    // A size does not prove that the content can be read, hence the probe of one byte. An empty
    // file is refused without trying it.
    if (length == 0 || !f.read(&probe, 1)) {
        problem = pathexists(path) ? "it cannot be read or is empty" : "it does not exist";
        return false;
    }
    return true;
}
