// Plaintext: what it wipes, how it grows, copies and swaps, observed through its block allocator.
#include "plaintext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Every fresh block is filled with this, so a byte that should have been wiped shows.
constexpr unsigned char fresh = 0xA5;

// Records each block allocated and a copy of each block's bytes at the moment it is released.
struct BlockLog {
    // Sizes of the blocks handed out, in order; a request that threw is not here, while one for
    // zero bytes is.
    std::vector<uint32_t> allocated;
    std::vector<uint32_t> refused;  // the sizes asked for beyond most
    std::vector<std::vector<unsigned char>> released;
    // At 0 it stays 0, so each further allocation throws until a test sets it anew.
    int failafter = -1;          // allocations to allow before throwing std::bad_alloc; -1 = never
    uint32_t most = UINT32_MAX;  // larger blocks throw std::bad_alloc, as near the memory limit

    // The two callbacks are static and take no log argument, so they find the running test's log
    // here.
    static BlockLog* current;

    // Stands in for the allocator's allocate. The countdown is checked first and leaves no trace
    // in refused; a block turned down for its size is noted there, but has already used up one of
    // the allowed allocations.
    static void* allocate(uint32_t n) {
        BlockLog& log = *current;
        if (log.failafter == 0) throw std::bad_alloc();
        if (log.failafter > 0) --log.failafter;
        if (n > log.most) {
            log.refused.push_back(n);
            throw std::bad_alloc();
        }
        log.allocated.push_back(n);
        void* block = ::operator new(n);
        std::memset(block, fresh, n);
        return block;
    }

    // The bytes are copied before the delete, since reading them afterwards would be undefined. A
    // wipe therefore counts only if it was done before the block was handed back.
    static void release(void* block, uint32_t n) {
        const unsigned char* bytes = static_cast<const unsigned char*>(block);
        current->released.emplace_back(bytes, bytes + n);
        ::operator delete(block);
    }

    // Called after a test's preparation, so the lists then hold just what the operation under test
    // does. The limits failafter and most keep their values.
    void forget() {
        allocated.clear();
        refused.clear();
        released.clear();
    }
};

BlockLog* BlockLog::current = nullptr;

// Puts the log behind Plaintext for the length of one test. Buffers must be local to the test
// body: they are then destroyed before TearDown and go back through the same allocator that made
// them. A Plaintext member here would outlive the switch back.
class PlaintextTest : public ::testing::Test {
protected:
    BlockLog log;
    // Read while the fixture is constructed, thus before SetUp replaces the allocator.
    Plaintext::Allocator saved = Plaintext::allocator;

    void SetUp() override {
        // Set before the callbacks are installed, because they dereference it without a check.
        BlockLog::current = &log;
        Plaintext::allocator = {BlockLog::allocate, BlockLog::release};
    }

    void TearDown() override { Plaintext::allocator = saved; }
};

// Copies the half-open range from..to. It does not look at size(), so a test can read the wiped
// tail of a block, up to its capacity.
std::vector<unsigned char> bytes(const Plaintext& p, uint32_t from, uint32_t to) {
    return std::vector<unsigned char>(p.data() + from, p.data() + to);
}

std::vector<unsigned char> bytes(const char* s) {
    return std::vector<unsigned char>(s, s + std::strlen(s));
}

std::vector<unsigned char> zeros(size_t n) {
    return std::vector<unsigned char>(n, 0);
}

// Appends the text without its terminator. On a buffer without a block this gives a block of
// exactly that length: "secret" makes a capacity of 6.
void fill(Plaintext& p, const char* s) {
    p.append(s, static_cast<uint32_t>(std::strlen(s)));
}

// The lines written through debugline while it lives.
class DebugLines {
public:
#ifdef _WIN32
    // With no debugger attached, OutputDebugStringA raises DBG_PRINTEXCEPTION_C with the length
    // and address of the text, and a vectored handler sees it before the system swallows it.
    // Wine raises the same exception. One instance at a time: they share the sink.
    DebugLines() {
        sink = &lines;
        // The 1 puts this handler ahead of the vectored handlers already registered.
        cookie = AddVectoredExceptionHandler(1, handler);
    }
    ~DebugLines() {
        // The destructor's body runs before the members go, so the handler is gone before the
        // vector it writes to.
        RemoveVectoredExceptionHandler(cookie);
    }
    // Hands over the lines so far and leaves the list empty, so the next call returns just what
    // came after this one.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }

private:
    static constexpr DWORD printexception = 0x40010006;  // DBG_PRINTEXCEPTION_C
    static std::vector<std::string>* sink;
    static LONG CALLBACK handler(EXCEPTION_POINTERS* e) {
        const EXCEPTION_RECORD& r = *e->ExceptionRecord;
        // The second parameter is the address of the text; it is copied into a string at once, as
        // the address is good only during the call.
        if (r.ExceptionCode == printexception && r.NumberParameters >= 2)
            sink->push_back(reinterpret_cast<const char*>(r.ExceptionInformation[1]));
        // The handler just listens: each exception, this one included, goes on to whoever handles
        // it.
        return EXCEPTION_CONTINUE_SEARCH;
    }
    std::vector<std::string> lines;
    void* cookie;
#else
    // Natively the debugger line goes to stderr when HUSHPAD_DEBUGLINE is set.
    DebugLines() {
        setenv("HUSHPAD_DEBUGLINE", "1", 1);
        ::testing::internal::CaptureStderr();
    }
    // googletest allows one stderr capture at a time, so the one still open must be ended here or
    // the next instance could not start its own.
    ~DebugLines() {
        ::testing::internal::GetCapturedStderr();
        unsetenv("HUSHPAD_DEBUGLINE");
    }
    std::vector<std::string> take() {
        // Reading the capture also ends it, so a new one is started straight away for the next
        // call.
        std::string all = ::testing::internal::GetCapturedStderr();
        ::testing::internal::CaptureStderr();
        std::vector<std::string> out;
        size_t start = 0;
        // Cuts at each newline and drops the newline itself: "a\nb\n" gives "a" and "b". Text
        // after the last newline is left out.
        for (size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(all.substr(start, end - start));
        return out;
    }
#endif
};

#ifdef _WIN32
std::vector<std::string>* DebugLines::sink = nullptr;
#endif

using PlaintextWipesWhatItGivesUp = PlaintextTest;

TEST_F(PlaintextWipesWhatItGivesUp, ShrinkZeroesTheRestOfTheBlockAndKeepsIt) {
    Plaintext p(16);
    fill(p, "0123456789");
    const unsigned char* block = p.data();
    p.resize(4);
    EXPECT_EQ(p.size(), 4u);
    EXPECT_EQ(p.capacity(), 16u);
    EXPECT_EQ(p.data(), block);
    EXPECT_EQ(bytes(p, 0, 4), bytes("0123"));
    // Bytes 10 to 15 never held text, but the whole tail is zeroed all the same.
    EXPECT_EQ(bytes(p, 4, 16), zeros(12));
    // The same block with nothing released: the wipe was done in place.
    EXPECT_TRUE(log.released.empty());
}

// A full block of 16 must grow for a 17th byte. Append and resize take half again, 16 + 8 = 24,
// while reserve takes exactly the 17 asked for and leaves the size at 16.
TEST_F(PlaintextWipesWhatItGivesUp, GrowthZeroesTheWholeOldBlockBeforeReleasingIt) {
    struct Case {
        const char* name;
        std::function<void(Plaintext&)> grow;
        uint32_t size;
        uint32_t capacity;
    };
    const Case cases[] = {
        {"append", [](Plaintext& p) { p.append("!", 1); }, 17, 24},
        {"resize", [](Plaintext& p) { p.resize(17); }, 17, 24},
        {"reserve", [](Plaintext& p) { p.reserve(17); }, 16, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plaintext p(16);
        fill(p, "0123456789abcdef");
        // Drops the 16-byte block from the log, and with it the release of the previous case's
        // buffer.
        log.forget();
        c.grow(p);
        EXPECT_EQ(log.allocated, std::vector<uint32_t>{c.capacity});
        ASSERT_EQ(log.released.size(), 1u);
        EXPECT_EQ(log.released[0], zeros(16));
        EXPECT_EQ(p.size(), c.size);
        EXPECT_EQ(p.capacity(), c.capacity);
        EXPECT_EQ(bytes(p, 0, 16), bytes("0123456789abcdef"));
    }
}

// The inner scope ends the buffer's life while the log can still be checked.
TEST_F(PlaintextWipesWhatItGivesUp, DestructionZeroesTheWholeBlock) {
    {
        Plaintext p(32);
        fill(p, "hello");
    }
    ASSERT_EQ(log.released.size(), 1u);
    // Also the 27 bytes behind the text, which only the destructor's own wipe reaches.
    EXPECT_EQ(log.released[0], zeros(32));
}

// The first append made a block of exactly 6 bytes, so the six zeros cover the whole of it. data()
// still points at the block although the size is 0.
TEST_F(PlaintextWipesWhatItGivesUp, ClearZeroesTheUsedBytesAndKeepsTheBlock) {
    Plaintext p;
    fill(p, "secret");
    const unsigned char* block = p.data();
    p.clear();
    EXPECT_EQ(p.size(), 0u);
    EXPECT_EQ(p.capacity(), 6u);
    EXPECT_EQ(p.data(), block);
    EXPECT_EQ(bytes(p, 0, 6), zeros(6));
    EXPECT_TRUE(log.released.empty());
}

TEST_F(PlaintextWipesWhatItGivesUp, BufferWithoutBlockAllocatesAndFreesNothing) {
    {
        Plaintext p;
        EXPECT_EQ(p.data(), nullptr);
        EXPECT_EQ(p.size(), 0u);
        EXPECT_EQ(p.capacity(), 0u);
    }
    EXPECT_TRUE(log.allocated.empty());
    EXPECT_TRUE(log.released.empty());
}

using PlaintextGrowth = PlaintextTest;

// The new capacity is the larger of old + old / 2, rounded down, and the total needed. Piece by
// piece: 3 for the first 3 bytes; 7, as the total beats 3 + 1 = 4; for a total of 8, 7 + 3 = 10;
// for 11, 10 + 5 = 15. A reserve of 10 followed by a total of 30 goes straight to 30, as half
// again is just 15.
TEST_F(PlaintextGrowth, EachBlockIsHalfAgainTheOldOneOrTheTotalWhenThatIsMore) {
    struct Case {
        const char* name;
        uint32_t reserved;
        std::vector<uint32_t> appends;
        std::vector<uint32_t> allocated;
    };
    const Case cases[] = {
        {"piece by piece", 0, {3, 4, 1, 3}, {3, 7, 10, 15}},
        {"within the reserve", 10, {4, 6}, {10}},
        {"past the reserve", 10, {4, 6, 1}, {10, 15}},
        {"past half again", 10, {4, 6, 20}, {10, 30}},
        {"reserve of nothing", 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.forget();
        Plaintext p(c.reserved);
        std::string expected;
        for (uint32_t n : c.appends) {
            // The letter follows from the offset, so pieces at 0, 3, 7 and 8 are made of a, d, h
            // and i, and one copied to the wrong place shows.
            std::string piece(n, static_cast<char>('a' + expected.size()));
            p.append(piece.data(), n);
            expected += piece;
        }
        EXPECT_EQ(log.allocated, c.allocated);
        EXPECT_EQ(p.size(), expected.size());
        if (!expected.empty()) {
            EXPECT_EQ(bytes(p, 0, p.size()), bytes(expected.c_str()));
        }
    }
}

TEST_F(PlaintextGrowth, ManySmallAppendsCopyTheTextOnlyLogarithmicallyOften) {
    // Regression: each append grew the block to the exact new size, copying and wiping the
    // whole text every time, so Replace All took quadratic time in the number of matches.
    const uint32_t pieces = 10000;
    Plaintext p;
    std::string expected;
    for (uint32_t i = 0; i < pieces; ++i) {
        // Three characters without a terminator, hence sizeof and not strlen in the appends.
        char piece[3] = {static_cast<char>('a' + i % 26), static_cast<char>('0' + i % 10), ','};
        p.append(piece, sizeof piece);
        expected.append(piece, sizeof piece);
    }
    ASSERT_EQ(p.size(), expected.size());
    EXPECT_EQ(bytes(p, 0, p.size()), bytes(expected.c_str()));
    // 30,000 bytes in blocks from 3 bytes on, each half again the one before: 24 blocks (the
    // exact growth took 10,000).
    EXPECT_LE(log.allocated.size(), 24u);
    // Each growth releases one block and the last is still in use, so released[i] is the block of
    // size allocated[i].
    ASSERT_EQ(log.released.size() + 1, log.allocated.size());
    for (size_t i = 0; i < log.released.size(); ++i) {
        SCOPED_TRACE(i);
        // At least, not exactly: the second block is 6, the total, where half again of 3 would be
        // 4. From 9 on the sizes run 13, 19, 28 and so forth, up to 18,207, 27,310 and 40,965.
        ASSERT_GE(log.allocated[i + 1], log.allocated[i] + log.allocated[i] / 2);
        EXPECT_EQ(log.released[i], zeros(log.allocated[i]));
    }
}

// One request below the capacity and one equal to it: neither may shrink the block or replace it.
TEST_F(PlaintextGrowth, ReserveBelowTheCapacityDoesNothing) {
    Plaintext p(16);
    fill(p, "abc");
    log.forget();
    p.reserve(8);
    p.reserve(16);
    EXPECT_EQ(p.capacity(), 16u);
    EXPECT_TRUE(log.allocated.empty());
    EXPECT_EQ(bytes(p, 0, 3), bytes("abc"));
}

using PlaintextNoOps = PlaintextTest;

// Without a block, data() must stay null: a no-op may not allocate an empty block. With text,
// block, size and bytes stay as they were.
TEST_F(PlaintextNoOps, ResizeToTheSameSizeAndEmptyAppendChangeNothing) {
    struct Case {
        const char* name;
        const char* contents;  // null: a buffer without a block
        std::function<void(Plaintext&)> op;
    };
    const Case cases[] = {
        {"resize, no block", nullptr, [](Plaintext& p) { p.resize(0); }},
        {"append nothing, no block", nullptr, [](Plaintext& p) { p.append(nullptr, 0); }},
        {"resize, with text", "0123456789", [](Plaintext& p) { p.resize(10); }},
        {"append nothing, with text", "0123456789", [](Plaintext& p) { p.append("x", 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plaintext p;
        if (c.contents) fill(p, c.contents);
        const unsigned char* block = p.data();
        uint32_t size = p.size();
        log.forget();
        c.op(p);
        EXPECT_EQ(p.data(), block);
        EXPECT_EQ(p.size(), size);
        EXPECT_TRUE(log.allocated.empty());
        EXPECT_TRUE(log.released.empty());
        if (c.contents) {
            EXPECT_EQ(bytes(p, 0, size), bytes(c.contents));
        }
    }
}

using PlaintextCopyIsIndependent = PlaintextTest;

// The copy takes over the capacity of 32 and not just the 5 bytes in use.
TEST_F(PlaintextCopyIsIndependent, CopyHasItsOwnBlockOfTheSameCapacity) {
    Plaintext original(32);
    fill(original, "hello");
    log.forget();
    Plaintext copy(original);
    EXPECT_EQ(log.allocated, std::vector<uint32_t>{32});
    EXPECT_NE(copy.data(), original.data());
    EXPECT_EQ(copy.size(), 5u);
    EXPECT_EQ(copy.capacity(), 32u);
    EXPECT_EQ(bytes(copy, 0, 5), bytes("hello"));

    // Changes both sides after the copy, so a shared block would show in either text. The append
    // makes 11 bytes, which fit in the original's 32.
    copy.data()[0] = 'j';
    original.append(" world", 6);
    EXPECT_EQ(bytes(original, 0, original.size()), bytes("hello world"));
    EXPECT_EQ(bytes(copy, 0, copy.size()), bytes("jello"));
}

// The copy asks the allocator for zero bytes, and operator new returns a non-null pointer even for
// that. So a copy has a block where its original has none, though both are empty.
TEST_F(PlaintextCopyIsIndependent, CopyOfABufferWithoutBlockGetsAnEmptyBlock) {
    Plaintext original;
    Plaintext copy(original);
    EXPECT_EQ(log.allocated, std::vector<uint32_t>{0});
    EXPECT_NE(copy.data(), nullptr);
    EXPECT_EQ(copy.size(), 0u);
    EXPECT_EQ(copy.capacity(), 0u);
}

using PlaintextSwapExchangesBodies = PlaintextTest;

// Swapping exchanges block pointer, size and capacity together; no text is copied to a new block,
// so the log stays empty.
TEST_F(PlaintextSwapExchangesBodies, EachHandleHoldsTheOthersBytesAndTheDebuggerSeesEverySwap) {
    Plaintext a(8);
    fill(a, "alpha");
    Plaintext b(32);
    fill(b, "beta");
    const unsigned char* ablock = a.data();
    const unsigned char* bblock = b.data();
    log.forget();

    // Opened after the buffers are filled and kept over both swaps; take() empties it in between,
    // so each check expects a single line.
    DebugLines lines;
    a.swap(b);
    EXPECT_EQ(lines.take(), std::vector<std::string>{"Plaintext::swap"});

    EXPECT_EQ(a.data(), bblock);
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(a.capacity(), 32u);
    EXPECT_EQ(bytes(a, 0, 4), bytes("beta"));
    EXPECT_EQ(b.data(), ablock);
    EXPECT_EQ(b.size(), 5u);
    EXPECT_EQ(b.capacity(), 8u);
    EXPECT_EQ(bytes(b, 0, 5), bytes("alpha"));
    EXPECT_TRUE(log.allocated.empty());
    EXPECT_TRUE(log.released.empty());

    b.swap(a);
    EXPECT_EQ(lines.take(), std::vector<std::string>{"Plaintext::swap"});
    EXPECT_EQ(bytes(a, 0, a.size()), bytes("alpha"));
}

using PlaintextAllocationFailure = PlaintextTest;

// "keep me" fills its block of 7 exactly, so each of the three calls has to grow and fails. The
// new block must be obtained before the old one is wiped or released, or the text would be lost
// with the exception.
TEST_F(PlaintextAllocationFailure, FailedGrowthLeavesTheBufferAsItWas) {
    Plaintext p;
    fill(p, "keep me");
    const unsigned char* block = p.data();
    log.forget();
    log.failafter = 0;
    EXPECT_THROW(p.append(" and more", 9), std::bad_alloc);
    EXPECT_THROW(p.resize(100), std::bad_alloc);
    EXPECT_THROW(p.reserve(100), std::bad_alloc);
    EXPECT_EQ(p.data(), block);
    EXPECT_EQ(p.size(), 7u);
    EXPECT_EQ(p.capacity(), 7u);
    EXPECT_EQ(bytes(p, 0, 7), bytes("keep me"));
    EXPECT_TRUE(log.released.empty());
}

// When half again is refused, growth asks a second time for just the total. Here 16 + 8 = 24 is
// over the limit of 20 and is refused, then 17 is granted; the old block is wiped as in any other
// growth.
TEST_F(PlaintextAllocationFailure, WithoutRoomForHalfAgainGrowthTakesExactlyTheTotal) {
    struct Case {
        const char* name;
        std::function<void(Plaintext&)> grow;
    };
    const Case cases[] = {
        {"append", [](Plaintext& p) { p.append("!", 1); }},
        {"resize",
         [](Plaintext& p) {
             // The added byte is written by hand so that both cases end with the same text.
             p.resize(17);
             p.data()[16] = '!';
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plaintext p(16);
        fill(p, "0123456789abcdef");
        log.forget();
        log.most = 20;
        c.grow(p);
        log.most = UINT32_MAX;
        EXPECT_EQ(log.refused, std::vector<uint32_t>{24});
        EXPECT_EQ(log.allocated, std::vector<uint32_t>{17});
        ASSERT_EQ(log.released.size(), 1u);
        EXPECT_EQ(log.released[0], zeros(16));
        EXPECT_EQ(p.capacity(), 17u);
        EXPECT_EQ(bytes(p, 0, p.size()), bytes("0123456789abcdef!"));
    }
}

// The destructor does not run for an object whose constructor threw, so the constructor itself has
// to free what it had made by then. The source is filled before failures are switched on.
TEST_F(PlaintextAllocationFailure, FailedConstructionLeaksNothing) {
    // Natively LeakSanitizer reports a body left behind by a throwing constructor.
    Plaintext source;
    fill(source, "abc");
    log.failafter = 0;
    EXPECT_THROW(Plaintext p(16), std::bad_alloc);
    EXPECT_THROW(Plaintext copy(source), std::bad_alloc);
}

// In 32 bits 2 + 4,294,967,295 wraps to 1, which would seem to fit the block of 2. The check must
// come before any copying, as the source here is a tiny literal.
TEST_F(PlaintextAllocationFailure, AppendBeyondFourGigabytesThrowsWithoutTouchingTheBuffer) {
    // Regression: the new size wrapped round to a small one and the copy ran past the block.
    Plaintext p;
    fill(p, "ab");
    log.forget();
    EXPECT_THROW(p.append("x", UINT32_MAX), std::bad_alloc);
    EXPECT_EQ(p.size(), 2u);
    EXPECT_TRUE(log.allocated.empty());
}

// The block holds exactly 4 bytes, so a total of 7 forces growth while the source, "bcd", lies in
// the old block. That block may be wiped and released only after both copies are made.
TEST(PlaintextAppend, AppendingItsOwnBytesAcrossGrowthCopiesThemIntact) {
    // Regression: growth freed the block the source bytes lay in before they were copied.
    Plaintext p;
    fill(p, "abcd");
    p.append(p.data() + 1, 3);
    ASSERT_EQ(p.size(), 7u);
    EXPECT_EQ(bytes(p, 0, 7), bytes("abcdbcd"));
}

// Each pair is compared both ways round, so the shorter buffer comes first once and second once.
TEST(PlaintextEquals, SameLengthAndSameBytes) {
    struct Case {
        const char* name;
        std::string a, b;
        bool equal;
    };
    const Case cases[] = {
        {"both empty", "", "", true},
        {"same", "pass", "pass", true},
        {"last byte differs", "abc", "abd", false},
        {"first byte differs", "xbc", "abc", false},
        {"prefix", "abc", "ab", false},
        {"trailing zero", std::string("a\0", 2), "a", false},
        {"empty and not", "", "a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plaintext a, b;
        // Appended by length and not through fill, whose strlen would stop at the embedded zero.
        a.append(c.a.data(), static_cast<uint32_t>(c.a.size()));
        b.append(c.b.data(), static_cast<uint32_t>(c.b.size()));
        EXPECT_EQ(Plaintext::equals(a, b), c.equal);
        EXPECT_EQ(Plaintext::equals(b, a), c.equal);
    }
}

// One has a null pointer, the other a block of 1 byte with size 0. Equality goes by size and
// contents, not by pointer or capacity.
TEST(PlaintextEquals, BufferWithoutBlockEqualsAnEmptiedOne) {
    Plaintext never;
    Plaintext emptied;
    emptied.append("x", 1);
    emptied.resize(0);
    EXPECT_TRUE(Plaintext::equals(never, emptied));
    EXPECT_TRUE(Plaintext::equals(emptied, never));
}

}  // namespace
