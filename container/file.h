// file: one open file handle with whole-block reads and writes, absolute seek, size and
// truncation. The only file-access seam of the container; results are values, never exceptions.
// Natively (POSIX) the sharing rules below cannot be enforced: opens are never refused because
// another process holds the file.
#pragma once

#include <cstdint>

class file {
public:
    // write false: read access, others may read, the file must exist.
    // write true, create true: read and write access, exclusive, created empty when missing.
    // A refused open is not reported here: the file then fails every operation.
    file(const char* path, bool write, bool create);
    ~file();
    file(const file&) = delete;
    file& operator=(const file&) = delete;

    // Exactly count bytes or false; one system call, no loop.
    bool read(void* buffer, uint32_t count);
    bool write(const void* buffer, uint32_t count);
    // Absolute move from the start; false (position unchanged) on error, negative offsets included.
    bool seek(int32_t offset);
    // 0 when the system reports an error.
    uint32_t tell();
    uint32_t size();
    // Ends the file at the current position.
    bool truncate();
    // Forces written data to the disk (FlushFileBuffers / fsync).
    bool flush();

private:
    intptr_t handle;  // the OS handle, or the platform's invalid value
};

// Fault injection for tests. failfileoperation(n) makes the n-th following file-system operation
// of the container fail the way a refusing system would (1 = the next one), once; 0 turns it
// off. Operations: each file open, read, write, seek, tell, size, truncate and flush, and each
// copywritable, replacefile and removefile (carrierfile.h). fileoperations() counts the
// operations since the last failfileoperation call. Costs one counter increment when off. The
// counter lives with the carrier steps, in carrierfile.cpp.
void failfileoperation(int n);
int fileoperations();
// Called first by each operation: counts it and says whether it is the one to fail.
bool fileoperationfails();
