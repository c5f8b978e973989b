// Saving into a carrier as the user sees it: the saved file opens to the sealed text, and when
// any single file-system step fails the old carrier is still there, byte for byte, with no
// temporary file left beside it. Also the program copies the save and the hand-over rely on.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "carrier.h"
#include "faults.h"
#include "os.h"
#include "fileenddata.h"
#include "plaintext.h"
#include "sealednote.h"
#include "testfolder.h"

namespace {

namespace fs = std::filesystem;

class CarrierTest : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        program = path("Hushpad.exe");
        put(program, counting(5000, 3));
        tmp = path("Hushpad-1A2B.tmp");
        destination = path("note.exe");
    }
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.insert(entry.path().filename().string());
        return found;
    }
    static Bytes counting(size_t n, unsigned char start) {
        Bytes b(n);
        for (size_t i = 0; i < n; ++i)
            b[i] = static_cast<unsigned char>(start + i * 13);
        return b;
    }

    // What the program does on Save: copy itself, then finish the carrier.
    CarrierWrite save(const SealedNote& note) {
        if (!copywritable(program.c_str(), tmp.c_str())) return CarrierWrite::trailerfailed;
        return finishcarrier(note, tmp, destination);
    }

    std::string program, tmp, destination;
};

Plaintext plain(const std::string& s, bool terminated = false) {
    Plaintext p;
    p.append(s.data(), static_cast<uint32_t>(s.size()));
    if (terminated) p.append("", 1);
    return p;
}

// The note sealed under passphrase, or an empty note for an empty text.
void seal(SealedNote& note, const std::string& passphrase, const std::string& text) {
    note.setkey(plain(passphrase, true));
    note.settext(plain(text));
}

// Opens a carrier the way the program does; the note text, or why it does not open.
std::string opentext(const std::string& at, const std::string& passphrase) {
    try {
        FileEndData trailer(at, true);
        Bytes data;
        if (!trailer.found() || !trailer.read(data)) return "<no trailer>";
        SealedNote note;
        if (!note.parse(data)) return "<not a note>";
        note.setkey(plain(passphrase, true));
        Plaintext text;
        if (!note.gettext(text)) return "<wrong passphrase>";
        return std::string(reinterpret_cast<const char*>(text.data()), text.size());
    } catch (const FileEndData::FEDError& error) {
        return error.what();
    }
}

using CarrierSave = CarrierTest;

TEST_F(CarrierSave, SavedCarrierIsTheProgramWithOneTrailerThatOpens) {
    struct Case {
        const char* name;
        bool oldcarrier;
        std::string text;
    };
    const Case cases[] = {
        {"new destination", false, "first line\r\nsecond line"},
        {"over an older, longer carrier", true, "short"},
        {"empty note", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(destination);
        if (c.oldcarrier) {
            SealedNote old;
            seal(old, "old", std::string(3000, 'x'));
            ASSERT_EQ(save(old), CarrierWrite::ok);
        }
        SealedNote note;
        seal(note, "pass word", c.text);
        ASSERT_EQ(save(note), CarrierWrite::ok);
        EXPECT_EQ(opentext(destination, "pass word"), c.text);
        FileEndData trailer(destination, true);
        EXPECT_EQ(trailer.offset(), 5000u);
        Bytes saved = get(destination);
        EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 5000), get(program));
        EXPECT_EQ(saved.size(), 5000u + 76 + note.paddedlength() + 8);
        EXPECT_EQ(names(), (std::set<std::string>{"Hushpad.exe", "note.exe"}));
    }
}

TEST_F(CarrierSave, NoteThatDoesNotOpenUnderItsKeyIsNotSaved) {
    SealedNote old;
    seal(old, "old", "old text");
    ASSERT_EQ(save(old), CarrierWrite::ok);
    const Bytes before = get(destination);
    SealedNote note;
    seal(note, "right", "new text");
    note.setkey(plain("changed", true));
    EXPECT_EQ(save(note), CarrierWrite::verifyfailed);
    EXPECT_EQ(get(destination), before);
    EXPECT_EQ(names(), (std::set<std::string>{"Hushpad.exe", "note.exe"}));
}

// Each step of the save fails in turn, the way a full disk, a vanished folder or another process
// would make it fail: the user must always be left with a carrier that opens.
TEST_F(CarrierSave, AnySingleFailingStepLeavesTheOldCarrierIntact) {
    SealedNote old;
    seal(old, "old", "the old note");
    ASSERT_EQ(save(old), CarrierWrite::ok);
    const Bytes oldcarrier = get(destination);
    SealedNote note;
    seal(note, "new", "the new note, a little longer than the old one");

    failfileoperation(0);
    ASSERT_EQ(save(note), CarrierWrite::ok);
    const int steps = fileoperations();
    ASSERT_GT(steps, 10);

    int reported = 0;
    for (int step = 1; step <= steps; ++step) {
        SCOPED_TRACE("step " + std::to_string(step) + " of " + std::to_string(steps) + " fails");
        put(destination, oldcarrier);
        failfileoperation(step);
        CarrierWrite result = save(note);
        failfileoperation(0);
        if (result == CarrierWrite::ok) {
            // A failure the save could not notice must not have harmed what it wrote.
            EXPECT_EQ(opentext(destination, "new"),
                      "the new note, a little longer than the old one");
            EXPECT_EQ(FileEndData(destination, true).offset(), 5000u);
        } else {
            ++reported;
            EXPECT_EQ(get(destination), oldcarrier);
            EXPECT_EQ(opentext(destination, "old"), "the old note");
        }
        EXPECT_EQ(names(), (std::set<std::string>{"Hushpad.exe", "note.exe"}));
    }
    EXPECT_GT(reported, steps / 2);
}

TEST_F(CarrierSave, DestinationHeldOpenIsLeftAloneAfterWaiting) {
#ifndef _WIN32
    GTEST_SKIP() << "POSIX lets a rename replace an open file";
#else
    SealedNote old;
    seal(old, "old", "old text");
    ASSERT_EQ(save(old), CarrierWrite::ok);
    const Bytes before = get(destination);
    // A running carrier or a scanner holding the file without delete sharing.
    HANDLE holder = CreateFileA(destination.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    SealedNote note;
    seal(note, "new", "new text");
    EXPECT_EQ(save(note), CarrierWrite::replacefailed);
    CloseHandle(holder);
    EXPECT_EQ(get(destination), before);
    EXPECT_EQ(names(), (std::set<std::string>{"Hushpad.exe", "note.exe"}));
#endif
}

using FileReplace = CarrierTest;

TEST_F(FileReplace, ReplacesAnExistingFileInOneStep) {
    put(tmp, counting(10, 1));
    put(destination, counting(99, 2));
    ASSERT_TRUE(replacefile(tmp.c_str(), destination.c_str()));
    EXPECT_EQ(get(destination), counting(10, 1));
    EXPECT_FALSE(fs::exists(tmp));
    EXPECT_FALSE(replacefile(tmp.c_str(), destination.c_str())) << "nothing left to move";
    EXPECT_EQ(get(destination), counting(10, 1));
}

TEST_F(FileReplace, WaitsForAHolderThatLetsGoSoon) {
#ifndef _WIN32
    GTEST_SKIP() << "POSIX lets a rename replace an open file";
#else
    put(tmp, counting(10, 1));
    put(destination, counting(99, 2));
    // Wine refuses the move with ERROR_ACCESS_DENIED while the destination is open, as Windows
    // does for a holder without delete sharing.
    HANDLE holder =
        CreateFileA(destination.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    std::thread release([holder] {
        Sleep(400);
        CloseHandle(holder);
    });
    bool replaced = replacefile(tmp.c_str(), destination.c_str());
    release.join();
    EXPECT_TRUE(replaced);
    EXPECT_EQ(get(destination), counting(10, 1));
#endif
}

// Regression: Windows refuses to move onto a read-only carrier, so its save failed (Wine lets the
// move through, and then the carrier lost the attribute); both are checked here under Wine by
// the attribute afterwards.
TEST_F(FileReplace, ReadOnlyDestinationIsReplacedAndStaysReadOnly) {
#ifndef _WIN32
    GTEST_SKIP() << "the read-only attribute is Windows'";
#else
    struct Case {
        const char* name;
        bool heldopen;  // someone keeps the destination open, so the move fails after waiting
    };
    const Case cases[] = {{"free", false}, {"held open", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(tmp, counting(10, 1));
        SetFileAttributesA(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
        put(destination, counting(99, 2));
        ASSERT_TRUE(SetFileAttributesA(destination.c_str(), FILE_ATTRIBUTE_READONLY));
        HANDLE holder = c.heldopen ? CreateFileA(destination.c_str(), GENERIC_READ, 0, nullptr,
                                                 OPEN_EXISTING, 0, nullptr)
                                   : INVALID_HANDLE_VALUE;
        ASSERT_EQ(c.heldopen, holder != INVALID_HANDLE_VALUE);
        EXPECT_EQ(replacefile(tmp.c_str(), destination.c_str()), !c.heldopen);
        if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
        EXPECT_EQ(get(destination), c.heldopen ? counting(99, 2) : counting(10, 1));
        DWORD attributes = GetFileAttributesA(destination.c_str());
        EXPECT_NE(attributes & FILE_ATTRIBUTE_READONLY, 0u) << "the attribute is set again";
    }
    SetFileAttributesA(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
}

TEST_F(CarrierSave, ReadOnlyCarrierIsSavedIntoAndStaysReadOnly) {
#ifndef _WIN32
    GTEST_SKIP() << "the read-only attribute is Windows'";
#else
    SealedNote old;
    seal(old, "pw", "the old note");
    ASSERT_EQ(save(old), CarrierWrite::ok);
    ASSERT_TRUE(SetFileAttributesA(destination.c_str(), FILE_ATTRIBUTE_READONLY));
    SealedNote note;
    seal(note, "pw", "the new note");
    EXPECT_EQ(save(note), CarrierWrite::ok);
    EXPECT_EQ(opentext(destination, "pw"), "the new note");
    EXPECT_NE(GetFileAttributesA(destination.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(names(), (std::set<std::string>{"Hushpad.exe", "note.exe"}));
    SetFileAttributesA(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
}

using CopyPrefix = CarrierTest;

TEST_F(CopyPrefix, DestinationIsExactlyTheFirstCountBytes) {
    const Bytes source = counting(3 * 4096 + 10, 9);
    put(program, source);
    // Counts around the 4096-byte chunks, each over an older file longer than the copy.
    const uint32_t counts[] = {0, 1, 4095, 4096, 4097, 2 * 4096, 3 * 4096 + 10};
    for (uint32_t count : counts) {
        SCOPED_TRACE(count);
        put(tmp, counting(20000, 200));
        ASSERT_TRUE(copyprefix(program.c_str(), tmp.c_str(), count));
        EXPECT_EQ(get(tmp), Bytes(source.begin(), source.begin() + count));
    }
    fs::remove(tmp);
    ASSERT_TRUE(copyprefix(program.c_str(), tmp.c_str(), 4097)) << "a missing destination";
    EXPECT_EQ(get(tmp), Bytes(source.begin(), source.begin() + 4097));
}

TEST_F(CopyPrefix, FailsWhenAnyStepFails) {
    EXPECT_FALSE(copyprefix(program.c_str(), tmp.c_str(), 5001)) << "source one byte short";
    EXPECT_FALSE(copyprefix(path("missing.exe").c_str(), tmp.c_str(), 10));

    failfileoperation(0);
    ASSERT_TRUE(copyprefix(program.c_str(), tmp.c_str(), 5000));
    const int steps = fileoperations();
    for (int step = 1; step <= steps; ++step) {
        SCOPED_TRACE("step " + std::to_string(step) + " fails");
        failfileoperation(step);
        EXPECT_FALSE(copyprefix(program.c_str(), tmp.c_str(), 5000));
        failfileoperation(0);
    }
}

using CopyWritable = CarrierTest;

// A program file marked read-only must not give read-only carriers: they could not be saved
// into again.
TEST_F(CopyWritable, CopyOfAReadOnlyProgramIsWritable) {
    put(tmp, counting(9000, 1));
#ifdef _WIN32
    ASSERT_TRUE(SetFileAttributesA(program.c_str(), FILE_ATTRIBUTE_READONLY));
#else
    ASSERT_EQ(chmod(program.c_str(), 0444), 0);
#endif
    ASSERT_TRUE(copywritable(program.c_str(), tmp.c_str()));
    EXPECT_EQ(get(tmp), get(program)) << "an older, longer file of that name is replaced";
#ifdef _WIN32
    EXPECT_EQ(GetFileAttributesA(tmp.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    SetFileAttributesA(program.c_str(), FILE_ATTRIBUTE_NORMAL);
#else
    struct stat st;
    ASSERT_EQ(stat(tmp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
#endif
    EXPECT_FALSE(copywritable(path("missing.exe").c_str(), tmp.c_str()));
}

}  // namespace
