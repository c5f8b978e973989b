// The carrier road: reading a carrier with its diagnosis, and the verified save.
#include "carrier.h"

#include <cstring>
#include <utility>
#include <vector>

#include "bytes.h"
#include "fileenddata.h"
#include "sealednote.h"
#include "os.h"

namespace {

constexpr uint32_t chunk = 4096;

// Why the parser refused data.
void refusal(const std::vector<unsigned char>& data, CarrierInfo& info) {
    uint32_t size = static_cast<uint32_t>(data.size());
    SealedNote fresh;
    if (size < SealedNote::headersize) {
        info.damage = CarrierDamage::tooshort;
        return;
    }
    for (int i = 0; i < 8; ++i) {
        if (data[i] != fresh.header()[i]) {
            info.damage = CarrierDamage::notanote;
            return;
        }
    }
    info.padded = dec32le(data.data() + SealedNote::paddedlengthat);
    info.payload = size - SealedNote::headersize;
    info.damage =
        info.payload < info.padded ? CarrierDamage::truncated : CarrierDamage::wronglength;
}

// Writes head and body as the trailer data behind the program in tmp, and forces tmp to the disk.
CarrierWrite writetrailer(const unsigned char* head, uint32_t headlength, const unsigned char* body,
                          uint32_t bodylength, const std::string& tmp, uint32_t& offset) {
    uint32_t programsize;
    {
        file f(tmp.c_str(), FileMode::read);
        programsize = f.size();
    }
    // tmp holds the program: a size of 0 means the query failed, and a trailer written at
    // offset 0 would replace the program.
    if (programsize == 0) return CarrierWrite::trailerfailed;
    try {
        FileEndData trailer(tmp, false);
        // A trailer already in tmp is replaced in place; otherwise the note goes behind the
        // program's last byte.
        offset = trailer.found() ? trailer.offset() : programsize;
        if (!trailer.write(head, headlength, body, bodylength)) return CarrierWrite::trailerfailed;
    } catch (const FileEndData::FEDError&) {
        return CarrierWrite::trailerfailed;
    }
    file f(tmp.c_str(), FileMode::update);
    return f.flush() ? CarrierWrite::ok : CarrierWrite::trailerfailed;
}

// What a later open will see: a trailer right behind the program whose bytes, as read back
// from the disk (not the copy in memory), pass sound(back). Comparing with the program size
// catches a trailer written over the program's start.
template <class Sound>
bool verifytrailer(const std::string& tmp, uint32_t offset, Sound sound) {
    try {
        FileEndData trailer(tmp, true);
        std::vector<unsigned char> back;
        return trailer.found() && trailer.offset() == offset && trailer.read(back) && sound(back);
    } catch (const FileEndData::FEDError&) {
        return false;
    }
}

// A trailer read back from its file a block at a time, as SealedNote::checkstored takes it.
struct TrailerPieces {
    file& from;
    uint32_t left;
    std::vector<unsigned char> block;
    uint32_t at = 0;
    uint32_t filled = 0;
};

const unsigned char* nexttrailerpiece(void* context, uint32_t n) {
    TrailerPieces& pieces = *static_cast<TrailerPieces*>(context);
    uint32_t rest = pieces.filled - pieces.at;
    if (rest < n) {
        if (rest != 0) std::memmove(pieces.block.data(), pieces.block.data() + pieces.at, rest);
        uint32_t room = static_cast<uint32_t>(pieces.block.size()) - rest;
        uint32_t want = room < pieces.left ? room : pieces.left;
        if (rest + want < n) return nullptr;
        if (want != 0 && !pieces.from.read(pieces.block.data() + rest, want)) return nullptr;
        pieces.left -= want;
        pieces.at = 0;
        pieces.filled = rest + want;
    }
    const unsigned char* piece = pieces.block.data() + pieces.at;
    pieces.at += n;
    return piece;
}

// verifytrailer for a note: the trailer's bytes as read back from the disk pass
// note.checkstored a block at a time, without a second copy of the whole note in memory.
bool verifynote(const std::string& tmp, uint32_t offset, const SealedNote& note) {
    try {
        FileEndData trailer(tmp, true);
        if (!trailer.found() || trailer.offset() != offset) return false;
        file f(tmp.c_str(), FileMode::read);
        if (!f.seek(static_cast<int32_t>(offset))) return false;
        TrailerPieces pieces{f, trailer.length(), std::vector<unsigned char>(65536)};
        return note.checkstored(trailer.length(), {nexttrailerpiece, &pieces});
    } catch (const FileEndData::FEDError&) {
        return false;
    }
}

// The first two steps of both roads: a temporary beside destination holding the bare program.
CarrierWrite fillwithprogram(const ProgramPart& program, const std::string& destination,
                             CarrierTemporary& tmp) {
    if (!tmp.create(destination)) return CarrierWrite::createfailed;
    bool copied = program.whole ? copywritable(program.path, tmp.path().c_str())
                                : copyprefix(program.path, tmp.path().c_str(), program.length);
    return copied ? CarrierWrite::ok : CarrierWrite::copyfailed;
}

// Commits on ok, discards on anything else, and on the way out of an exception.
template <class Steps>
CarrierWrite commitordiscard(const std::string& destination, CarrierTemporary& tmp, Steps steps) {
    CarrierWrite result;
    try {
        result = steps();
    } catch (...) {
        tmp.discard();
        throw;
    }
    if (result == CarrierWrite::ok && !tmp.commit(destination))
        result = CarrierWrite::replacefailed;
    if (result != CarrierWrite::ok) tmp.discard();
    return result;
}

// findtrailer's steps; once a sound end header is found, then(trailer, info) goes on with the
// same accessor, so the end of the file is read once.
template <class Then>
CarrierInfo lookfortrailer(const std::string& path, Then then) {
    CarrierInfo info;
    {
        file f(path.c_str(), FileMode::read);
        info.filesize = f.size();
    }
    if (!fileexists(path.c_str())) {
        info.state = CarrierState::missing;
        return info;
    }
    try {
        FileEndData trailer(path, true);
        if (!trailer.found()) {
            // An unopenable file reads as one without a trailer; tell the two apart.
            file f(path.c_str(), FileMode::read);
            char probe;
            bool readable = info.filesize == 0 ? f.seek(0) : f.read(&probe, 1);
            info.state = readable ? CarrierState::nonote : CarrierState::unreadable;
            return info;
        }
        info.state = CarrierState::note;
        info.trailer = true;
        info.offset = trailer.offset();
        info.length = trailer.length();
        then(trailer, info);
    } catch (const FileEndData::FEDError& error) {
        info.state = CarrierState::damaged;
        info.damage = std::string(error.what()) == "FileEndData::header"
                          ? CarrierDamage::beyondstart
                          : CarrierDamage::endunreadable;
    }
    return info;
}

}  // namespace

CarrierInfo findtrailer(const std::string& path) {
    return lookfortrailer(path, [](FileEndData&, CarrierInfo&) {});
}

CarrierInfo readcarrier(const std::string& path, SealedNote& note) {
    std::vector<unsigned char> data;
    CarrierInfo info = lookfortrailer(path, [&](FileEndData& trailer, CarrierInfo& found) {
        if (!trailer.read(data)) found.state = CarrierState::unreadable;
    });
    if (info.state != CarrierState::note) return info;
    if (!note.parse(std::move(data))) {
        info.state = CarrierState::damaged;
        refusal(data, info);
        return info;
    }
    info.parsed = true;
    if (note.textlength() > note.paddedlength()) {
        info.state = CarrierState::damaged;
        info.damage = CarrierDamage::textbeyondpadding;
    } else if (note.paddedlength() % 16 != 0) {
        info.state = CarrierState::damaged;
        info.damage = CarrierDamage::partialblock;
    }
    return info;
}

bool NamedTemporary::create(const std::string& destination) {
    // A file of the user's that happens to carry a temporary name must not be overwritten (and
    // then removed when the copy fails): a name is kept only once it is known to be free.
    std::string drawn;
    if (!freesavetempname(destination, drawn)) return false;
    name.swap(drawn);
    return true;
}

bool NamedTemporary::commit(const std::string& destination) {
    return replacefile(name.c_str(), destination.c_str());
}

void NamedTemporary::discard() {
    // The copy may have left a partial file behind when it failed half way.
    if (!name.empty()) removefile(name.c_str());
    name.clear();
}

CarrierWrite savecarrier(const SealedNote& note, const ProgramPart& program,
                         const std::string& destination, CarrierTemporary& tmp) {
    return commitordiscard(destination, tmp, [&] {
        CarrierWrite result = fillwithprogram(program, destination, tmp);
        return result == CarrierWrite::ok ? completecarrier(note, tmp.path()) : result;
    });
}

CarrierWrite saveprogram(const ProgramPart& program, const std::string& destination,
                         CarrierTemporary& tmp) {
    return commitordiscard(destination, tmp, [&] {
        CarrierWrite result = fillwithprogram(program, destination, tmp);
        if (result != CarrierWrite::ok) return result;
        // The replacement is made durable, so the bytes it names must be on the disk first:
        // after a crash the destination would otherwise be a short or empty file.
        file copy(tmp.path().c_str(), FileMode::update);
        return copy.flush() ? CarrierWrite::ok : CarrierWrite::trailerfailed;
    });
}

CarrierWrite completecarrier(const SealedNote& note, const std::string& tmp) {
    // Header and payload go out as they lie: a serialized copy would be one more note's worth.
    const std::vector<unsigned char>& payload = note.payload();
    uint32_t offset = 0;
    CarrierWrite result = writetrailer(note.header(), SealedNote::headersize, payload.data(),
                                       static_cast<uint32_t>(payload.size()), tmp, offset);
    if (result == CarrierWrite::ok && !verifynote(tmp, offset, note))
        result = CarrierWrite::verifyfailed;
    return result;
}

CarrierWrite completeverbatim(const std::vector<unsigned char>& data, const std::string& tmp) {
    uint32_t offset = 0;
    CarrierWrite result =
        writetrailer(data.data(), static_cast<uint32_t>(data.size()), nullptr, 0, tmp, offset);
    if (result == CarrierWrite::ok &&
        !verifytrailer(tmp, offset,
                       [&](const std::vector<unsigned char>& back) { return back == data; }))
        result = CarrierWrite::verifyfailed;
    return result;
}

CarrierWrite savetrailer(const std::vector<unsigned char>& data, const ProgramPart& program,
                         const std::string& destination, CarrierTemporary& tmp) {
    return commitordiscard(destination, tmp, [&] {
        CarrierWrite result = fillwithprogram(program, destination, tmp);
        return result == CarrierWrite::ok ? completeverbatim(data, tmp.path()) : result;
    });
}

CarrierWrite finishcarrier(const SealedNote& note, const std::string& tmp,
                           const std::string& destination) {
    NamedTemporary named(tmp);
    return commitordiscard(destination, named, [&] { return completecarrier(note, tmp); });
}

bool copyprefix(const char* source, const char* destination, uint32_t count) {
    file out(destination, FileMode::create);
    file in(source, FileMode::read);
    std::vector<unsigned char> buffer(chunk);
    for (uint32_t left = count; left > 0;) {
        uint32_t n = left < chunk ? left : chunk;
        if (!in.read(buffer.data(), n) || !out.write(buffer.data(), n)) return false;
        left -= n;
    }
    // An older file of that name may be longer; whatever lay behind the copy must go.
    return out.truncate();
}
