// The file layer as its callers rely on it: refused opens that fail quietly, exact transfers,
// seeks that refuse negative offsets, truncation, sizes near 4 GiB and sharing between openers.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "os.h"
#include "testfolder.h"

namespace {

namespace fs = std::filesystem;

using FileTest = TestFolder;

// The step of 7 is odd, so 256 bytes pass before the pattern repeats: 1, 8, 15, 22, 29 and so on.
// A shorter run is a prefix of a longer one, which lets tests rebuild the expected start of a
// file.
Bytes counting(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(i * 7 + 1);
    return b;
}

using FileOpenRefused = FileTest;

// The constructor gives no sign of a refused open. Callers learn of it from the operations: size
// and position read as 0, and the others return false, even a seek to 0.
TEST_F(FileOpenRefused, MissingFileForReadingFailsEveryOperationWithoutThrowing) {
    std::string missing = path("missing.bin");
    file f(missing.c_str(), FileMode::read);
    unsigned char buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(f.size(), 0u);
    EXPECT_EQ(f.tell(), 0u);
    EXPECT_FALSE(f.seek(0));
    EXPECT_FALSE(f.read(buffer, 1));
    EXPECT_FALSE(f.read(buffer, 8));
    EXPECT_FALSE(f.write(buffer, 8));
    EXPECT_FALSE(f.truncate());
    EXPECT_FALSE(f.flush());
    EXPECT_FALSE(fs::exists(missing)) << "a reader must never create the file";
}

TEST_F(FileOpenRefused, MissingFileForWritingIsCreatedEmptyAndExistingOneKept) {
    std::string fresh = path("fresh.bin");
    {
        // The inner scope destroys the file object before the disk is examined, so the checks see
        // the finished file and no writer is still holding it.
        file f(fresh.c_str(), FileMode::create);
        EXPECT_EQ(f.size(), 0u);
        EXPECT_TRUE(f.flush());
    }
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_EQ(fs::file_size(fresh), 0u);

    std::string old = path("old.bin");
    put(old, counting(50));
    {
        file f(old.c_str(), FileMode::create);
        EXPECT_EQ(f.size(), 50u) << "opening a writer must not empty the file";
    }
    EXPECT_EQ(get(old), counting(50));
}

// Update mode differs from create mode in this one case: an absent file stays absent, and the
// refusal shows at the first write.
TEST_F(FileOpenRefused, MissingFileForUpdateIsRefusedAndNotCreated) {
    std::string absent = path("absent.bin");
    {
        file f(absent.c_str(), FileMode::update);
        const unsigned char byte = 1;
        EXPECT_FALSE(f.write(&byte, 1));
        EXPECT_FALSE(f.flush());
    }
    EXPECT_FALSE(fs::exists(absent));
}

using FileTransfer = FileTest;

TEST_F(FileTransfer, ReadsAndWritesWholeBlocksOnly) {
    std::string at = path("data.bin");
    const Bytes content = counting(20);
    put(at, content);
    file f(at.c_str(), FileMode::read);
    unsigned char buffer[8] = {};
    // From 17, a read of 8 would end at 25 in a file of 20 bytes. A short read counts as a
    // failure, not as a partial success.
    ASSERT_TRUE(f.seek(17));
    EXPECT_FALSE(f.read(buffer, 8)) << "8 bytes asked with 3 left";
    // A new seek, because the position after a failed read is not something to rely on. 12 + 8 =
    // 20 ends exactly at the end of the file.
    ASSERT_TRUE(f.seek(12));
    ASSERT_TRUE(f.read(buffer, 8)) << "the last 8 bytes exactly";
    EXPECT_EQ(Bytes(buffer, buffer + 8), Bytes(content.begin() + 12, content.end()));
    EXPECT_EQ(f.tell(), 20u);
    EXPECT_FALSE(f.write(buffer, 8)) << "a reader cannot write";
}

TEST_F(FileTransfer, WritesLandAtThePositionAndTruncateCutsThere) {
    std::string at = path("data.bin");
    put(at, counting(10));
    {
        file f(at.c_str(), FileMode::create);
        const unsigned char patch[3] = {0xAA, 0xBB, 0xCC};
        // Bytes 2 to 4 are overwritten and the position moves to 5. Truncation cuts at that
        // position, so the old bytes 5 to 9 go and the file ends as 1, 8, AA, BB, CC.
        ASSERT_TRUE(f.seek(2));
        ASSERT_TRUE(f.write(patch, 3));
        EXPECT_EQ(f.tell(), 5u);
        ASSERT_TRUE(f.truncate());
        EXPECT_EQ(f.size(), 5u);
    }
    Bytes expected = counting(2);
    expected.insert(expected.end(), {0xAA, 0xBB, 0xCC});
    EXPECT_EQ(get(at), expected);
}

using FileSeek = FileTest;

TEST_F(FileSeek, NegativeOffsetFailsAndLeavesThePosition) {
    std::string at = path("five.bin");
    put(at, counting(5));
    file f(at.c_str(), FileMode::read);
    ASSERT_TRUE(f.seek(2));
    // 5 - 8 = -3, the offset a caller gets when it looks for an 8-byte ending in a five-byte file.
    // The cast keeps the subtraction signed. INT32_MIN below is the far end of the negative range.
    EXPECT_FALSE(f.seek(int32_t(f.size()) - 8));
    EXPECT_FALSE(f.seek(INT32_MIN));
    // Still 2, from the seek before the two refused ones.
    EXPECT_EQ(f.tell(), 2u);
    EXPECT_TRUE(f.seek(100)) << "a seek past the end is not an error";
    EXPECT_EQ(f.tell(), 100u);
}

using FileSize = FileTest;

// A size of all ones is also the systems' failure value; it must come through as a size.
TEST_F(FileSize, FileOfFourGibMinusOneReportsThatSize) {
    std::string at = path("huge.bin");
    // resize_file needs an existing file, so an empty one is made first.
    put(at, {});
    std::error_code error;
    fs::resize_file(at, 0xFFFFFFFFull, error);  // sparse where the file system allows
    if (error) GTEST_SKIP() << "cannot make a 4 GiB file here: " << error.message();
    file f(at.c_str(), FileMode::read);
    EXPECT_EQ(f.size(), 0xFFFFFFFFu);
    // The largest offset a signed 32-bit seek can express, 2147483647, lies well inside this file
    // and must come back unchanged.
    ASSERT_TRUE(f.seek(INT32_MAX));
    EXPECT_EQ(f.tell(), uint32_t(INT32_MAX));
}

#ifdef _WIN32
struct Opener {
    bool write;
    const char* name;
};
constexpr Opener reader{false, "reader"};
constexpr Opener writer{true, "writer"};

// One row of the sharing table: holder opens first and stays open while second tries. secondworks
// tells whether the second opener's first read or write should succeed.
struct SharingCase {
    Opener holder, second;
    bool secondworks;
};

// A writer shares nothing; readers share with readers only.
const SharingCase sharingcases[] = {
    {writer, writer, false},
    {writer, reader, false},
    {reader, writer, false},
    {reader, reader, true},
};
#endif

using FileSharing = FileTest;

TEST_F(FileSharing, WriterExcludesEveryoneAndReadersExcludeWriters) {
#ifndef _WIN32
    GTEST_SKIP() << "POSIX has no share modes; the rule holds on Windows (and Wine) only";
#else
    std::string at = path("shared.bin");
    for (const SharingCase& c : sharingcases) {
        SCOPED_TRACE(std::string(c.holder.name) + " holds, " + c.second.name + " opens");
        // Every case starts from the same 16 bytes, whatever an earlier one left behind.
        put(at, counting(16));
        file holder(at.c_str(), c.holder.write ? FileMode::create : FileMode::read);
        // A refused open reports size 0, so 16 proves that the holder really has the file before
        // the second opener tries.
        ASSERT_EQ(holder.size(), 16u);
        {
            file second(at.c_str(), c.second.write ? FileMode::create : FileMode::read);
            // Nines differ from the file's opening bytes 1, 8, 15, 22, so a write that slipped
            // past the holder would show in the check below.
            unsigned char buffer[4] = {9, 9, 9, 9};
            bool works = c.second.write ? second.write(buffer, 4) : second.read(buffer, 4);
            EXPECT_EQ(works, c.secondworks);
        }
        unsigned char first[4] = {};
        // The second opener is gone by now. The holder's position is still 0, and a holder in
        // create mode can read as well as write.
        ASSERT_TRUE(holder.read(first, 4)) << "the holder keeps its file";
        EXPECT_EQ(Bytes(first, first + 4), counting(4)) << "nobody wrote behind its back";
    }
#endif
}

TEST_F(FileSharing, WriterOnTheRunningProgramFailsAtItsFirstWrite) {
#ifndef _WIN32
    GTEST_SKIP() << "a running program's file is locked on Windows (and Wine) only";
#else
    char self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
    uintmax_t before = fs::file_size(self);
    {
        // The constructor stays quiet here too. Had the open been granted, the write would have
        // changed the program's first byte and the truncation would have cut its file, hence the
        // size check afterwards.
        file f(self, FileMode::create);
        const unsigned char byte = 0;
        EXPECT_FALSE(f.write(&byte, 1));
        EXPECT_FALSE(f.truncate());
    }
    EXPECT_EQ(fs::file_size(self), before);
#endif
}

}  // namespace
