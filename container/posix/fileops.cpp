// The whole-file operations and path splitting of the seam natively: copy, replace in one step,
// delete, the existence test and the directory part.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "faults.h"
#include "os.h"

namespace {

bool copybytes(int in, int out) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) return true;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) return false;
            done += w;
        }
    }
}

}  // namespace

bool copywritable(const char* source, const char* destination) {
    if (fileoperationfails()) return false;
    int in = ::open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    int out = ::open(destination, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    bool ok = out >= 0 && copybytes(in, out);
    // The mode an existing destination had, or the umask, must not make the copy read-only.
    if (ok) ok = ::fchmod(out, 0755) == 0;
    if (out >= 0 && ::close(out) != 0) ok = false;
    ::close(in);
    return ok;
}

bool replacefile(const char* from, const char* to) {
    if (fileoperationfails()) return false;
    if (::rename(from, to) != 0) return false;
    // The rename lives in the folder's entries: flush the folder too, so the new name survives a
    // crash. The move has happened by now, so a failure here must not be reported as one.
    std::string folder = to;
    size_t n = dirpartsize(folder);
    folder = n == 0 ? "." : n == 1 ? "/" : folder.substr(0, n - 1);
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool removefile(const char* path) {
    if (fileoperationfails()) return false;
    return ::unlink(path) == 0;
}

bool fileexists(const char* path) {
    struct stat status;
    return ::lstat(path, &status) == 0;
}

size_t dirpartsize(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}
