// FileEndData: finding, reading and writing the trailer at the end of one file.
#include "fileenddata.h"

#include <cstdint>

#include "bytes.h"
#include "os.h"

class FileEndDataImpl {
public:
    std::string path;
    bool found = false;
    bool readonly = true;
    uint32_t offset = 0;
    uint32_t length = 0;
};

FileEndData::FileEndData(const std::string& path, bool readonly) : impl(new FileEndDataImpl) {
    impl->path = path;
    impl->readonly = readonly;
    try {
        readheader();
    } catch (...) {
        delete impl;
        throw;
    }
}

FileEndData::~FileEndData() {
    delete impl;
}

void FileEndData::readheader() {
    impl->found = false;
    impl->offset = 0;
    impl->length = 0;
    file f(impl->path.c_str(), FileMode::read);
    uint32_t size = f.size();
    // Files of 2 GiB and more cannot be carriers: seeks stop at 2^31 - 1.
    if (size < endheadersize || size - endheadersize > INT32_MAX) return;
    if (!f.seek(static_cast<int32_t>(size - endheadersize))) return;
    unsigned char end[endheadersize];
    if (!f.read(end, endheadersize)) throw FEDError("FileEndData::readheader");
    if (dec32le(end) != FileEndData::endmarker) return;
    uint32_t length = dec32le(end + 4);
    // The size is asked again as the format prescribes; the smaller of the two answers bounds the
    // length, so a file that changed in between (or a failing query) cannot make offset wrap.
    uint32_t again = f.size();
    uint32_t bound = again < size ? again : size;
    if (bound < endheadersize || length > bound - endheadersize)
        throw FEDError("FileEndData::header");
    impl->found = true;
    impl->offset = size - endheadersize - length;
    impl->length = length;
}

bool FileEndData::found() const {
    return impl->found;
}
uint32_t FileEndData::offset() const {
    return impl->offset;
}
uint32_t FileEndData::length() const {
    return impl->length;
}

bool FileEndData::read(std::vector<unsigned char>& out) {
    if (!impl->found) return false;
    file f(impl->path.c_str(), FileMode::read);
    if (!f.seek(static_cast<int32_t>(impl->offset))) return false;
    out.assign(impl->length, 0);
    if (impl->length == 0) return true;
    return f.read(out.data(), impl->length);
}

bool FileEndData::write(const std::vector<unsigned char>& data) {
    return write(data.data(), static_cast<uint32_t>(data.size()), nullptr, 0);
}

bool FileEndData::write(const unsigned char* head, uint32_t headlength, const unsigned char* body,
                        uint32_t bodylength) {
    if (impl->readonly) return false;
    if (bodylength > UINT32_MAX - headlength) return false;
    const uint32_t length = headlength + bodylength;
    unsigned char end[endheadersize];
    enc32le(end, FileEndData::endmarker);
    enc32le(end + 4, length);
    file f(impl->path.c_str(), FileMode::update);
    if (!impl->found) impl->offset = f.size();
    // A failed seek would leave the position at 0 and put the trailer over the program itself.
    if (impl->offset > INT32_MAX || !f.seek(static_cast<int32_t>(impl->offset))) return false;
    if (headlength != 0 && !f.write(head, headlength)) return false;
    if (bodylength != 0 && !f.write(body, bodylength)) return false;
    if (!f.write(end, endheadersize)) return false;
    impl->length = length;
    impl->found = true;
    return f.truncate();
}
