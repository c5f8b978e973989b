// file natively: the same contract over a POSIX descriptor, for the sanitizer and fuzzing builds.
// POSIX has no share modes, so the exclusive writer and the reader that keeps writers out are
// not enforced here; everything else behaves as on Windows.
#include "faults.h"
#include "os.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int os(intptr_t handle) {
    return static_cast<int>(handle);
}

}  // namespace

file::file(const char* path, FileMode mode) : handle(-1) {
    if (fileoperationfails()) return;
    int flags = (mode == FileMode::read ? O_RDONLY : O_RDWR) |
                (mode == FileMode::create ? O_CREAT : 0) | O_CLOEXEC;
    handle = ::open(path, flags, 0666);
}

file::~file() {
    if (os(handle) >= 0) ::close(os(handle));
}

bool file::read(void* buffer, uint32_t count) {
    if (fileoperationfails()) return false;
    ssize_t done = ::read(os(handle), buffer, count);
    return done >= 0 && static_cast<size_t>(done) == count;
}

bool file::write(const void* buffer, uint32_t count) {
    if (fileoperationfails()) return false;
    ssize_t done = ::write(os(handle), buffer, count);
    return done >= 0 && static_cast<size_t>(done) == count;
}

bool file::seek(int32_t offset) {
    if (fileoperationfails()) return false;
    // lseek refuses a negative offset itself and then leaves the position alone.
    return ::lseek(os(handle), offset, SEEK_SET) != static_cast<off_t>(-1);
}

uint32_t file::tell() {
    if (fileoperationfails()) return 0;
    off_t r = ::lseek(os(handle), 0, SEEK_CUR);
    return r < 0 ? 0 : static_cast<uint32_t>(r);
}

uint32_t file::size() {
    if (fileoperationfails()) return 0;
    struct stat st;
    if (::fstat(os(handle), &st) != 0) return 0;
    return static_cast<uint32_t>(st.st_size);
}

bool file::truncate() {
    if (fileoperationfails()) return false;
    off_t at = ::lseek(os(handle), 0, SEEK_CUR);
    return at >= 0 && ::ftruncate(os(handle), at) == 0;
}

bool file::flush() {
    if (fileoperationfails()) return false;
    return ::fsync(os(handle)) == 0;
}
