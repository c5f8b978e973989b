// libFuzzer target: arbitrary bytes as a carrier file through the trailer reader, the carrier
// road's diagnosis, the note parser and the unsealer, and as trailer data through a write and a read-back. Besides the sanitizers'
// findings it stops on any broken promise of those layers.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "carrier.h"
#include "fileenddata.h"
#include "plaintext.h"
#include "sealednote.h"

namespace {

using Bytes = std::vector<unsigned char>;

void require(bool promise) {
    if (!promise) std::abort();
}

// One file per process (libFuzzer's -fork and -jobs run several), removed after every input:
// libFuzzer may end the process without running atexit handlers.
const std::string& scratch() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/fuzz_carrier-" +
               std::to_string(getpid()) + ".bin";
    }();
    return path;
}

void putfile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    require(f != nullptr);
    require(size == 0 || std::fwrite(data, 1, size, f) == size);
    require(std::fclose(f) == 0);
}

// The passphrase the seed corpus is sealed under, with its terminating zero.
Plaintext fuzzpassphrase() {
    Plaintext p;
    p.append("fuzz", 5);
    return p;
}

void unseal(const Bytes& data) {
    SealedNote note;
    if (!note.parse(data)) {
        Bytes fresh;
        note.serialize(fresh);
        require(fresh.size() == SealedNote::headersize);  // a refused parse changes nothing
        return;
    }
    Bytes again;
    note.serialize(again);
    require(again == data);
    require(note.isempty() == (note.paddedlength() == 0));
    require(!note.checkkey());  // no key yet
    note.setkey(fuzzpassphrase());
    bool opens = note.checkkey();
    Plaintext text;
    text.append("kept", 4);
    bool got = note.gettext(text);
    if (note.isempty()) {
        require(got && text.size() == 0);
    } else {
        require(got == opens);
        require(got ? text.size() == note.textlength() : text.size() == 4);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return -1;
    const std::string& path = scratch();
    putfile(path, data, size);
    const Bytes input(data, data + size);

    try {
        FileEndData trailer(path, true);
        if (trailer.found()) {
            require(uint64_t(trailer.offset()) + trailer.length() + 8 == size);
            Bytes stored;
            require(trailer.read(stored));
            require(stored == Bytes(data + trailer.offset(), data + size - 8));
            unseal(stored);
        }
    } catch (const FileEndData::FEDError&) {}
    unseal(input);

    // The road's diagnosis: a sound note only with a sound end header, in the file's last bytes.
    {
        SealedNote note;
        CarrierInfo info = readcarrier(path, note);
        require(info.filesize == size);
        require(info.state != CarrierState::note || (info.trailer && info.parsed));
        require(!info.parsed || info.trailer);
        if (info.trailer) require(uint64_t(info.offset) + info.length + 8 == size);
        require((info.state == CarrierState::damaged) == (info.damage != CarrierDamage::none));
    }

    // The input as trailer data: it must come back exactly, and behind the same program part.
    try {
        FileEndData writer(path, false);
        uint32_t program = writer.found() ? writer.offset() : uint32_t(size);
        require(writer.write(input));
        FileEndData reader(path, true);
        Bytes back;
        require(reader.found() && reader.offset() == program && reader.read(back) && back == input);
    } catch (const FileEndData::FEDError&) {}
    std::remove(path.c_str());
    return 0;
}
