// Saving and loading a Document through real carrier files: what a save leaves on disk, what a
// failed save must not touch, and the start-up load with its passphrase prompt.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "carriers.h"
#include "document.h"
#include "driver.h"
#include "faults.h"
#include "os.h"
#include "startup.h"

namespace {

using carriers::Opened;

class Environment : public ::testing::Environment {
    void SetUp() override { startup(); }
};
const auto* environment = ::testing::AddGlobalTestEnvironment(new Environment);

// Each test gets its own folder with a copy of the real program standing in for the running
// executable: startupstate.selfpath points at it, so the saves copy exactly those bytes.
// Longer than the new texts, so a save that does not replace the old carrier whole leaves
// visible remains.
std::string oldtext() {
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += "old line " + std::to_string(i) + "\n";
    return text;
}

class Carriers : public carriers::StandIn {
protected:
    Carriers() : StandIn("document-") {}
    void SetUp() override { StandIn::SetUp(); }
    // The stand-in program, and a maximised window's size for the note header.
    SaveSource source() const { return {program, {1032, 746, true}}; }
    void TearDown() override { failfileoperation(0); }

    static void seal(Document& document, const std::string& typed, const std::string& text) {
        document.note().setkey(carriers::passphrase(typed));
        document.note().settext(carriers::plain(text));
    }
    int temporaries() const { return driver::countfiles(folder, "Hushpad-*.tmp"); }
    std::string bytesof(const std::string& path) const {
        std::string bytes;
        driver::readfile(path, bytes);
        return bytes;
    }
    // An existing carrier of the same program under another passphrase.
    std::string oldcarrier(const std::string& name) {
        std::string path = folder + name;
        std::string bytes =
            carriers::carrierbytes(programbytes, carriers::sealed("old", oldtext()));
        EXPECT_TRUE(driver::writefile(path, bytes));
        return path;
    }
    void expectoldcarrier(const std::string& path) {
        Opened opened = carriers::openfile(path, "old");
        EXPECT_TRUE(opened.opens);
        EXPECT_TRUE(opened.text == oldtext()) << "the old note is gone";
    }
    // The file is the bare program followed by exactly one note: the text under typed.
    void expectcarrier(const std::string& path, const std::string& typed, const std::string& text) {
        std::string bytes = bytesof(path);
        Opened opened = carriers::open(bytes, typed);
        ASSERT_TRUE(opened.trailer);
        EXPECT_EQ(opened.offset, programbytes.size());
        EXPECT_EQ(bytes.compare(0, programbytes.size(), programbytes), 0);
        EXPECT_TRUE(opened.opens);
        EXPECT_EQ(opened.text, text);
    }
};

using CarrierRoundTrip = Carriers;

TEST_F(CarrierRoundTrip, SaveAsReplacesWhateverLiesAtTheDestination) {
    static const struct {
        const char* name;
        bool old;
        size_t plainsize;  // a plain file of this size lies there first (0: none)
    } cases[] = {
        {"nothing there", false, 0},
        {"an older carrier", true, 0},
        {"a larger plain file", false, 3 << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string destination = folder + "note.exe";
        DeleteFileA(destination.c_str());
        if (c.old) oldcarrier("note.exe");
        if (c.plainsize) {
            ASSERT_TRUE(driver::writefile(destination, std::string(c.plainsize, 'p')));
        }
        Document document;
        seal(document, "new", "hello, carrier");
        ASSERT_TRUE(document.saveas(destination, source()));
        EXPECT_EQ(document.path(), destination);
        expectcarrier(destination, "new", "hello, carrier");
        EXPECT_FALSE(carriers::openfile(destination, "old").opens);
        Opened opened = carriers::openfile(destination, "new");
        EXPECT_EQ(opened.width, 1032u);
        EXPECT_EQ(opened.height, 746u);
        EXPECT_EQ(opened.flags, SealedNote::flagmaximized);
        EXPECT_EQ(temporaries(), 0);
    }
}

TEST_F(CarrierRoundTrip, LoadedNoteSavesBackUnderItsPath) {
    std::string path = oldcarrier("note.exe");
    Document document;
    ASSERT_TRUE(document.load(path));
    EXPECT_EQ(document.path(), path);
    document.note().setkey(carriers::passphrase("old"));
    ASSERT_TRUE(document.note().checkkey());
    document.note().settext(carriers::plain("second version"));
    ASSERT_TRUE(document.save(source()));
    expectcarrier(path, "old", "second version");
    EXPECT_EQ(temporaries(), 0);
}

// CopyFileA carries the read-only attribute of the program over to the copy that becomes the
// carrier; a carrier that came out read-only could not be saved into again.
TEST_F(CarrierRoundTrip, ReadOnlyProgramGivesAWritableCarrier) {
    ASSERT_TRUE(SetFileAttributesA(program.c_str(), FILE_ATTRIBUTE_READONLY));
    std::string destination = folder + "note.exe";
    Document document;
    seal(document, "pw", "text");
    bool saved = document.saveas(destination, source());
    SetFileAttributesA(program.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(saved);
    EXPECT_FALSE(GetFileAttributesA(destination.c_str()) & FILE_ATTRIBUTE_READONLY);
    expectcarrier(destination, "pw", "text");
}

// Windows refuses to move a file onto a read-only one (ERROR_ACCESS_DENIED); Wine replaces it.
// Both outcomes must be whole: either the new writable carrier, or the old one untouched.
TEST_F(CarrierRoundTrip, ReadOnlyDestinationIsReplacedWholeOrNotAtAll) {
    std::string destination = oldcarrier("note.exe");
    ASSERT_TRUE(SetFileAttributesA(destination.c_str(), FILE_ATTRIBUTE_READONLY));
    Document document;
    seal(document, "new", "text");
    std::vector<std::string> boxes;
    bool saved = false;
    boxes = carriers::answeringboxes([&] { saved = document.saveas(destination, source()); });
    SetFileAttributesA(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (saved) {
        expectcarrier(destination, "new", "text");
    } else {
        expectoldcarrier(destination);
    }
    EXPECT_EQ(temporaries(), 0);
}

TEST(ReadOnlyNote, RefusedBySaveAcceptedBySaveAs) {
    std::string folder = driver::freshfolder("document-readonly");
    std::string program = folder + "program.exe";
    ASSERT_TRUE(CopyFileA(driver::hushpadexe().c_str(), program.c_str(), FALSE));
    const SaveSource source{program, {}};
    std::string programbytes;
    ASSERT_TRUE(driver::readfile(program, programbytes));
    std::string path = folder + "locked.exe";
    std::string before = carriers::carrierbytes(
        programbytes, carriers::sealed("pw", "do not touch", SealedNote::flagreadonly));
    ASSERT_TRUE(driver::writefile(path, before));

    Document document;
    ASSERT_TRUE(document.load(path));
    document.note().setkey(carriers::passphrase("pw"));
    EXPECT_TRUE(document.note().readonly());
    bool saved = true;
    std::vector<std::string> boxes =
        carriers::answeringboxes([&] { saved = document.save(source); });
    EXPECT_FALSE(saved);
    EXPECT_TRUE(boxes.empty()) << "the Save command tells the user, once";
    std::string after;
    ASSERT_TRUE(driver::readfile(path, after));
    EXPECT_TRUE(after == before) << "a refused save must not touch the carrier";

    std::string copy = folder + "copy.exe";
    boxes = carriers::answeringboxes([&] { saved = document.saveas(copy, source); });
    EXPECT_TRUE(saved);
    EXPECT_TRUE(boxes.empty());
    Opened opened = carriers::openfile(copy, "pw");
    EXPECT_TRUE(opened.opens);
    EXPECT_EQ(opened.text, "do not touch");
    EXPECT_EQ(opened.flags & SealedNote::flagreadonly, SealedNote::flagreadonly);
}

using SaveRefused = Carriers;

TEST_F(SaveRefused, DestinationInUseIsLeftAsItWas) {
    // Held open without sharing works as an obstacle as root too, where read-only files and
    // folders do not stop writes.
    std::string destination = oldcarrier("note.exe");
    Document document;
    ASSERT_TRUE(document.load(destination));
    seal(document, "new", "text");
    HANDLE hold =
        CreateFileA(destination.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hold, INVALID_HANDLE_VALUE);
    bool saved = true;
    std::vector<std::string> boxes =
        carriers::answeringboxes([&] { saved = document.save(source()); });
    CloseHandle(hold);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(boxes.empty()) << "the Save command reports a failed replace itself";
    EXPECT_EQ(document.path(), destination);
    expectoldcarrier(destination);
    EXPECT_EQ(temporaries(), 0);
}

// Names are never cut to fit: a cut name would be another file.
TEST_F(SaveRefused, NamesBeyondMaxPathFailBeforeWriting) {
    std::string longname = folder + std::string(MAX_PATH - folder.size(), 'n') + ".exe";
    Document document;
    seal(document, "pw", "text");
    EXPECT_FALSE(document.saveas(longname, source()));
    EXPECT_TRUE(document.path().empty());
    EXPECT_EQ(driver::countfiles(folder, "*"), 1) << "only program.exe";
}

// Regression: a destination that fits but leaves no room for "Hushpad-XXXX.tmp" beside it was
// refused; its temporary now takes a shorter name, never longer than the destination's.
TEST_F(CarrierRoundTrip, DestinationsAtTheLimitSaveThroughAShortTemporary) {
    for (const char* name : {"a.exe", "ab", "note.exe"}) {
        for (size_t length = 250; length < MAX_PATH; ++length) {
            std::string deep =
                folder + std::string(length - folder.size() - std::strlen(name) - 1, 'd') + "\\";
            SCOPED_TRACE(deep + name);
            CreateDirectoryA(deep.c_str(), nullptr);
            std::string destination = deep + name;
            ASSERT_EQ(destination.size(), length);
            Document document;
            seal(document, "pw", "deep text");
            ASSERT_TRUE(document.saveas(destination, source()));
            expectcarrier(destination, "pw", "deep text");
            EXPECT_EQ(driver::countfiles(deep, "*"), 1) << "nothing but the carrier";
            DeleteFileA(destination.c_str());
            RemoveDirectoryA(deep.c_str());
        }
    }
}

// Every file step of a save fails once in turn. A save that reports success must have left the
// new carrier; one that fails must leave the old carrier opening with its old passphrase and
// text. Nothing may be left beside it, and the only message allowed is the save error for a
// trailer that could not be written. (Some steps are only probes, such as the look for a trailer
// in the fresh copy, and their failure changes nothing.)
TEST_F(SaveRefused, EveryFailingFileStepLeavesTheOldCarrier) {
    std::string destination = oldcarrier("note.exe");
    int steps = 0;
    {
        Document document;
        seal(document, "new", "text");
        failfileoperation(0);
        ASSERT_TRUE(document.saveas(destination, source()));
        steps = fileoperations();
    }
    ASSERT_GT(steps, 3);
    int failed = 0;
    for (int n = 1; n <= steps; ++n) {
        SCOPED_TRACE("failing step " + std::to_string(n) + " of " + std::to_string(steps));
        oldcarrier("note.exe");
        Document document;
        ASSERT_TRUE(document.load(destination));
        seal(document, "new", "text");
        bool saved = true;
        failfileoperation(n);
        std::vector<std::string> boxes = carriers::answeringboxes(
            [&] { saved = document.saveas(folder + "note.exe", source()); });
        failfileoperation(0);
        for (const std::string& box : boxes)
            EXPECT_EQ(box, "儲存檔案錯誤!");
        EXPECT_LE(boxes.size(), 1u);
        if (saved) {
            expectcarrier(destination, "new", "text");
            EXPECT_TRUE(boxes.empty());
        } else {
            ++failed;
            expectoldcarrier(destination);
            EXPECT_EQ(document.path(), destination);
        }
        EXPECT_EQ(temporaries(), 0);
    }
    EXPECT_GT(failed, steps / 2) << "most steps of a save are essential";
}

TEST(ChangePassphrase, ResealsTheTextUnderTheNewKey) {
    Document document;
    document.note().setkey(carriers::passphrase("old"));
    document.note().settext(carriers::plain("kept across the change"));
    document.changepassphrase(carriers::passphrase("new"));
    std::vector<unsigned char> data;
    document.note().serialize(data);
    std::string bytes = carriers::carrierbytes("MZ", data);
    EXPECT_FALSE(carriers::open(bytes, "old").opens);
    Opened opened = carriers::open(bytes, "new");
    EXPECT_TRUE(opened.opens);
    EXPECT_EQ(opened.text, "kept across the change");
}

// The prompt as a script: each call hands over the next entry; past the last one it cancels.
std::vector<std::string> script;
size_t asked = 0;
bool scriptedprompt(Plaintext& out) {
    if (asked >= script.size()) return false;
    Plaintext typed = carriers::passphrase(script[asked++]);
    out.swap(typed);
    return true;
}

TEST(StartupLoad, AsksUntilThePassphraseOpensOrTheUserCancels) {
    std::string folder = driver::freshfolder("document-startupload");
    std::string carrier = folder + "note.exe";
    ASSERT_TRUE(
        driver::writefile(carrier, carriers::carrierbytes("MZ", carriers::sealed("right", "t"))));
    std::string bare = folder + "bare.exe";
    ASSERT_TRUE(driver::writefile(bare, "MZ without a note"));
    static const struct {
        const char* name;
        const char* path;  // "carrier", "bare" or "missing"
        std::vector<std::string> entries;
        OpenResult result;
        size_t wrong;  // "無效密碼!" boxes
    } cases[] = {
        {"right at once", "carrier", {"right"}, OpenResult::opened, 0},
        {"two wrong, then right", "carrier", {"wrong", "", "right"}, OpenResult::opened, 2},
        {"cancel at once", "carrier", {}, OpenResult::cancelled, 0},
        {"wrong, then cancel", "carrier", {"Right"}, OpenResult::cancelled, 1},
        {"no trailer", "bare", {"right"}, OpenResult::notrailer, 0},
        {"missing file", "missing", {"right"}, OpenResult::notrailer, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = std::string(c.path) == "carrier" ? carrier
                           : std::string(c.path) == "bare"  ? bare
                                                            : folder + "missing.exe";
        script = c.entries;
        asked = 0;
        Document document;
        OpenResult result = OpenResult::failed;
        std::vector<std::string> boxes =
            carriers::answeringboxes([&] { result = opencarrier(path, document, scriptedprompt); });
        EXPECT_EQ(static_cast<int>(result), static_cast<int>(c.result));
        EXPECT_EQ(boxes, std::vector<std::string>(c.wrong, "無效密碼!"));
        if (result == OpenResult::opened) {
            EXPECT_EQ(document.path(), path);
        }
    }
}

// Regression: the window deciphered the note a second time after the open had already done so.
TEST(StartupLoad, HandsOnTheTextItDecipheredOnce) {
    std::string folder = driver::freshfolder("document-handedon");
    std::string carrier = folder + "note.exe";
    ASSERT_TRUE(driver::writefile(
        carrier, carriers::carrierbytes("MZ", carriers::sealed("right", "the note"))));
    script = {"right"};
    asked = 0;
    Document document;
    OpenResult result = OpenResult::failed;
    carriers::answeringboxes([&] { result = opencarrier(carrier, document, scriptedprompt); });
    ASSERT_EQ(static_cast<int>(result), static_cast<int>(OpenResult::opened));
    // Without its key the note could not be deciphered again: what comes out is the open's text.
    document.note().clearkey();
    Plaintext shown;
    document.taketext(shown);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown.data()), shown.size()), "the note");
    Plaintext again;
    document.taketext(again);
    EXPECT_EQ(again.size(), 0u) << "handed on once; then the note is deciphered under its key";
}

}  // namespace
