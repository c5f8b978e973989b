// The portable half of the carrier's file steps: the prefix copy, the verified save, and the
// fault-injection counter the file layer consults.
#include "carrierfile.h"

#include <atomic>
#include <vector>

#include "file.h"
#include "fileenddata.h"
#include "sealednote.h"

namespace {

// Relaxed atomics: in-process UI tests may touch files from a driver thread while the program's
// thread saves; the counter only has to stay consistent, not ordered.
std::atomic<int> failat{0};
std::atomic<int> counted{0};

constexpr uint32_t chunk = 4096;

CarrierWrite writetrailer(const std::vector<unsigned char>& data, const std::string& tmp,
                          uint32_t& offset) {
    uint32_t programsize;
    {
        file f(tmp.c_str(), false, false);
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
        if (!trailer.write(data)) return CarrierWrite::trailerfailed;
    } catch (const FileEndData::FEDError&) {
        return CarrierWrite::trailerfailed;
    }
    file f(tmp.c_str(), true, true);
    return f.flush() ? CarrierWrite::ok : CarrierWrite::trailerfailed;
}

// What a later open will see: the same bytes, right behind the program, under a key that opens
// them. Comparing with the program size catches a trailer written over the program's start.
bool verifytrailer(const SealedNote& note, const std::vector<unsigned char>& data,
                   const std::string& tmp, uint32_t offset) {
    if (!note.isempty() && !note.checkkey()) return false;
    try {
        FileEndData trailer(tmp, true);
        std::vector<unsigned char> back;
        return trailer.found() && trailer.offset() == offset && trailer.read(back) && back == data;
    } catch (const FileEndData::FEDError&) {
        return false;
    }
}

}  // namespace

void failfileoperation(int n) {
    counted.store(0, std::memory_order_relaxed);
    failat.store(n, std::memory_order_relaxed);
}

int fileoperations() { return counted.load(std::memory_order_relaxed); }

bool fileoperationfails() {
    counted.fetch_add(1, std::memory_order_relaxed);
    int left = failat.load(std::memory_order_relaxed);
    while (left > 0) {
        if (failat.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
            return left == 1;
    }
    return false;
}

bool copyprefix(const char* source, const char* destination, uint32_t count) {
    file out(destination, true, true);
    file in(source, false, false);
    std::vector<unsigned char> buffer(chunk);
    for (uint32_t left = count; left > 0;) {
        uint32_t n = left < chunk ? left : chunk;
        if (!in.read(buffer.data(), n) || !out.write(buffer.data(), n)) return false;
        left -= n;
    }
    // An older file of that name may be longer; whatever lay behind the copy must go.
    return out.truncate();
}

CarrierWrite completecarrier(const SealedNote& note, const std::string& tmp) {
    std::vector<unsigned char> data;
    note.serialize(data);
    uint32_t offset = 0;
    CarrierWrite result = writetrailer(data, tmp, offset);
    if (result == CarrierWrite::ok && !verifytrailer(note, data, tmp, offset))
        result = CarrierWrite::verifyfailed;
    return result;
}

CarrierWrite finishcarrier(const SealedNote& note, const std::string& tmp,
                           const std::string& destination) {
    CarrierWrite result = completecarrier(note, tmp);
    if (result == CarrierWrite::ok && !replacefile(tmp.c_str(), destination.c_str()))
        result = CarrierWrite::replacefailed;
    if (result != CarrierWrite::ok) removefile(tmp.c_str());
    return result;
}
