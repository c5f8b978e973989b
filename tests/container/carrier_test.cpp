// The carrier road as the program and the command-line tool take it: each kind of file gets its
// own diagnosis, and a save through a temporary of the road's own choosing leaves nothing but
// the verified carrier, whichever single step fails. Also where a path's folder part ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "bytes.h"
#include "carrier.h"
#include "fileenddata.h"
#include "plaintext.h"
#include "sealednote.h"
#include "testfolder.h"

namespace {

namespace fs = std::filesystem;

// With terminated set, one byte of the empty literal is appended, its closing zero: plain("pw",
// true) holds 3 bytes. The tests pass passphrases to setkey in this form and note texts without
// the zero.
Plaintext plain(const std::string& s, bool terminated = false) {
    Plaintext p;
    p.append(s.data(), static_cast<uint32_t>(s.size()));
    if (terminated) p.append("", 1);
    return p;
}

// The length of 3000 is relied on elsewhere: it is the trailer offset the tests expect and the
// count given to ProgramPart::prefix to cut the program out of a carrier.
Bytes programbytes() {
    Bytes b(3000);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<unsigned char>(i * 7 + 1);
    return b;
}

// The program, data, and an end header announcing length bytes of trailer.
Bytes carrierbytes(const Bytes& data, uint32_t length) {
    // The end header comes last in the file: the marker, then the length, each 32 bits
    // little-endian. The length is written as given, even if it does not match data, which is how
    // a trailer reaching beyond the start of the file is made.
    Bytes b = programbytes();
    b.insert(b.end(), data.begin(), data.end());
    unsigned char end[FileEndData::endheadersize];
    enc32le(end, FileEndData::endmarker);
    enc32le(end + 4, length);
    b.insert(b.end(), end, end + sizeof end);
    return b;
}

// The honest form, announcing exactly the size of data.
Bytes carrierbytes(const Bytes& data) {
    return carrierbytes(data, static_cast<uint32_t>(data.size()));
}

// A sealed note's trailer data with the given header lengths and payload size.
Bytes notedata(uint32_t padded, uint32_t text, size_t payload) {
    // Starts from a really serialized note, so everything but the two lengths and the payload size
    // is genuine. The lengths lie in the header, which the resize keeps; the payload is cut or
    // filled up with zeros. For example (32, 20, 16) announces 32 padded bytes but supplies only
    // 16.
    SealedNote note;
    note.setkey(plain("pw", true));
    note.settext(plain("twenty bytes of text"));
    Bytes data;
    note.serialize(data);
    enc32le(data.data() + SealedNote::paddedlengthat, padded);
    enc32le(data.data() + SealedNote::paddedlengthat + 4, text);
    data.resize(SealedNote::headersize + payload);
    return data;
}

using CarrierRead = TestFolder;

TEST_F(CarrierRead, EachKindOfFileGetsItsOwnDiagnosis) {
    using S = CarrierState;
    using D = CarrierDamage;
    const struct Case {
        const char* name;
        bool exists;
        Bytes content;
        CarrierState state;
        CarrierDamage damage;
        bool trailer;  // a sound end header: findtrailer finds the program's end too
        bool parsed;
    } cases[] = {
        {"missing", false, {}, S::missing, D::none, false, false},
        {"empty file", true, {}, S::nonote, D::none, false, false},
        {"bare program", true, programbytes(), S::nonote, D::none, false, false},
        {"sound note", true, carrierbytes(notedata(32, 20, 32)), S::note, D::none, true, true},
        {"length beyond the start", true, carrierbytes({}, 100000), S::damaged, D::beyondstart,
         false, false},
        {"trailer too short", true, carrierbytes(Bytes(40, 1)), S::damaged, D::tooshort, true,
         false},
        {"not a note", true, carrierbytes(Bytes(100, 'x')), S::damaged, D::notanote, true, false},
        {"payload truncated", true, carrierbytes(notedata(32, 20, 16)), S::damaged, D::truncated,
         true, false},
        {"payload too long", true, carrierbytes(notedata(32, 20, 48)), S::damaged, D::wronglength,
         true, false},
        {"text beyond its padding", true, carrierbytes(notedata(32, 40, 32)), S::damaged,
         D::textbeyondpadding, true, true},
        {"padding in part blocks", true, carrierbytes(notedata(24, 20, 24)), S::damaged,
         D::partialblock, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string at = path("carrier.exe");
        // The cases share one path, so the file of the case before must go, or "missing" would
        // find it.
        fs::remove(at);
        if (c.exists) put(at, c.content);
        SealedNote note;
        CarrierInfo info = readcarrier(at, note);
        EXPECT_EQ(static_cast<int>(info.state), static_cast<int>(c.state));
        EXPECT_EQ(static_cast<int>(info.damage), static_cast<int>(c.damage));
        EXPECT_EQ(info.trailer, c.trailer);
        EXPECT_EQ(info.parsed, c.parsed);
        // This holds for the missing file too: its content is empty and the size reported must be
        // 0.
        EXPECT_EQ(info.filesize, c.content.size());
        EXPECT_EQ(note.isempty(), !c.parsed) << "the note changes only when the trailer parses";
        if (c.trailer) EXPECT_EQ(info.offset, 3000u);
        // For a payload of the wrong size the diagnosis must also carry both numbers: the 32 bytes
        // announced and those present. The latter are what remains after the 3000 program bytes,
        // the 8 of the end header and the note header: 16 for the truncated case, 48 for the long
        // one.
        if (c.damage == D::truncated || c.damage == D::wronglength) {
            EXPECT_EQ(info.padded, 32u);
            EXPECT_EQ(info.payload, c.content.size() - 3000 - 8 - SealedNote::headersize);
        }
        // findtrailer judges by the end header and does not look into the trailer. So "not a note"
        // is damaged for readcarrier but counts as a note here, while a length beyond the start is
        // damaged for both.
        CarrierInfo end = findtrailer(at);
        EXPECT_EQ(end.trailer, c.trailer);
        EXPECT_EQ(static_cast<int>(end.state), static_cast<int>(c.trailer            ? S::note
                                                                : c.state == S::note ? S::damaged
                                                                                     : c.state));
    }
}

class CarrierRoad : public TestFolder {
protected:
    // This override hides the base version from gtest, so it must call it itself, and do so before
    // path and put are used.
    void SetUp() override {
        TestFolder::SetUp();
        program = path("Hushpad.exe");
        put(program, programbytes());
        destination = path("note.exe");
    }
    // The save picks the name of its temporary itself, so the tests compare the whole folder
    // listing instead of looking for one name.
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.insert(entry.path().filename().string());
        return found;
    }
    // The note text under passphrase, or why it does not open.
    std::string opentext(const std::string& passphrase) const {
        // The key is set only after the note has been read. The answers in angle brackets match no
        // text used here, so a comparison with the expected text fails and shows the reason.
        SealedNote note;
        if (readcarrier(destination, note).state != CarrierState::note) return "<not a carrier>";
        note.setkey(plain(passphrase, true));
        Plaintext text;
        if (!note.gettext(text)) return "<wrong passphrase>";
        return std::string(reinterpret_cast<const char*>(text.data()), text.size());
    }
    std::string program, destination;
};

// Each step of the save fails in turn, for both forms of the program part: the destination is
// the old carrier or the new one, and no temporary file is ever left beside it.
TEST_F(CarrierRoad, LeavesNothingButTheCarrierWhicheverStepFails) {
    SealedNote old;
    old.setkey(plain("old", true));
    old.settext(plain("the old note"));
    SealedNote note;
    note.setkey(plain("new", true));
    note.settext(plain("the new note, a little longer than the old one"));
    // The second form reads the program out of the very file being replaced, so the old carrier
    // must stay whole until its successor is complete.
    const struct {
        const char* name;
        ProgramPart part;
    } parts[] = {
        {"the whole program", ProgramPart::wholefile(program.c_str())},
        {"the program part of the carrier itself", ProgramPart::prefix(destination.c_str(), 3000)},
    };
    for (const auto& p : parts) {
        SCOPED_TRACE(p.name);
        NamedTemporary first;
        ASSERT_EQ(savecarrier(old, ProgramPart::wholefile(program.c_str()), destination, first),
                  CarrierWrite::ok);
        const Bytes oldcarrier = get(destination);
        // With 0 no step fails; this save only serves to count the steps the loop below goes
        // through.
        failfileoperation(0);
        NamedTemporary counting;
        ASSERT_EQ(savecarrier(note, p.part, destination, counting), CarrierWrite::ok);
        const int steps = fileoperations();
        // Guards against an empty walk: with no steps counted, the loop would check nothing and
        // the test would still pass.
        ASSERT_GT(steps, 10);
        int reported = 0;
        for (int step = 1; step <= steps; ++step) {
            SCOPED_TRACE("step " + std::to_string(step) + " of " + std::to_string(steps));
            // Every round starts from the old carrier, since a save that succeeded has replaced
            // it. The second form also takes its program bytes from this file.
            put(destination, oldcarrier);
            // The temporary lives until the end of the round, past the check of the folder, so
            // that check shows that the save cleaned up by itself and not the destructor.
            NamedTemporary tmp;
            failfileoperation(step);
            CarrierWrite result = savecarrier(note, p.part, destination, tmp);
            // Switched off before the checks, which read files themselves and must not meet the
            // failure meant for the save.
            failfileoperation(0);
            // A save may succeed although a step failed, but then the new note must open.
            if (result == CarrierWrite::ok) {
                EXPECT_EQ(opentext("new"), "the new note, a little longer than the old one");
            } else {
                ++reported;
                EXPECT_EQ(get(destination), oldcarrier);
            }
            EXPECT_EQ(names(), (std::set<std::string>{"Hushpad.exe", "note.exe"}));
        }
        // Most failures must be noticed: with 20 steps at least 11 have to be reported. Otherwise
        // failures that never took effect would look like a robust save.
        EXPECT_GT(reported, steps / 2);
    }
}

TEST_F(CarrierRoad, SavedProgramIsExactlyTheProgramPart) {
    NamedTemporary first;
    SealedNote note;
    note.setkey(plain("pw", true));
    note.settext(plain("text"));
    ASSERT_EQ(savecarrier(note, ProgramPart::wholefile(program.c_str()), destination, first),
              CarrierWrite::ok);
    // The carrier is the 3000 program bytes followed by its trailer, so a prefix of 3000 must give
    // the program back with nothing of the note.
    std::string bare = path("bare.exe");
    NamedTemporary tmp;
    ASSERT_EQ(saveprogram(ProgramPart::prefix(destination.c_str(), 3000), bare, tmp),
              CarrierWrite::ok);
    EXPECT_EQ(get(bare), programbytes());
    EXPECT_EQ(names(), (std::set<std::string>{"Hushpad.exe", "note.exe", "bare.exe"}));
}

// The read-back check decides alone whether a save is kept, so whatever it is handed that is not
// the note, byte for byte and under its key, must be refused: for a note sealed here (compared
// only, its payload proved while sealing) and for the same note parsed from its stored form
// (deciphered from the bytes read back).
TEST(ReadBackCheck, AnythingButTheNoteUnderItsKeyIsRefused) {
    SealedNote sealed;
    sealed.setkey(plain("pw", true));
    // More than 5000 bytes, so that the payload reaches past offset 4100, which one of the cases
    // below changes.
    sealed.settext(plain(std::string(5000, 'n') + " the note, over more than one piece"));
    Bytes stored;
    sealed.serialize(stored);
    SealedNote parsed;
    ASSERT_TRUE(parsed.parse(stored));
    parsed.setkey(plain("pw", true));
    // wrongkey and nokey hold exactly the stored bytes, so a comparison alone would accept them;
    // only deciphering can tell that the key is wrong or absent.
    SealedNote wrongkey;
    ASSERT_TRUE(wrongkey.parse(stored));
    wrongkey.setkey(plain("other", true));
    SealedNote nokey;
    ASSERT_TRUE(nokey.parse(stored));

    const size_t header = SealedNote::headersize;
    // Plain indexes count from the start of the stored note, those with header from the start of
    // the payload. Bytes are changed by XOR with a nonzero value, which is certain to alter them,
    // whatever the random parts hold.
    const struct Case {
        const char* name;
        std::function<void(Bytes&)> change;
    } cases[] = {
        {"flags byte of the note header", [](Bytes& b) { b[64] ^= 1; }},
        {"window width in the note header", [](Bytes& b) { b[68] ^= 0x80; }},
        {"check value", [](Bytes& b) { b[8] ^= 1; }},
        {"IV", [](Bytes& b) { b[40] ^= 1; }},
        {"text length", [](Bytes& b) { b[60] ^= 1; }},
        {"first payload byte", [=](Bytes& b) { b[header] ^= 1; }},
        {"payload byte in the second piece", [=](Bytes& b) { b[header + 4100] ^= 0x40; }},
        {"last payload byte", [](Bytes& b) { b.back() ^= 1; }},
        {"one byte short", [](Bytes& b) { b.pop_back(); }},
        {"one byte more", [](Bytes& b) { b.push_back(0); }},
        {"only the header", [=](Bytes& b) { b.resize(header); }},
    };
    for (const SealedNote* note : {&sealed, &parsed}) {
        SCOPED_TRACE(note == &sealed ? "sealed here" : "parsed");
        // The untouched bytes must pass first, or the refusals below would prove nothing.
        EXPECT_TRUE(note->checkstored(stored));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // A fresh copy for each case, so that exactly one change is tested at a time.
            Bytes back = stored;
            c.change(back);
            EXPECT_FALSE(note->checkstored(back));
        }
    }
    EXPECT_FALSE(wrongkey.checkstored(stored)) << "the same bytes under another key";
    EXPECT_FALSE(nokey.checkstored(stored));
    // The bytes still equal those sealed, but the proof made while sealing was for the former key
    // and must no longer count.
    sealed.setkey(plain("other", true));
    EXPECT_FALSE(sealed.checkstored(stored)) << "a key set after sealing is deciphered with";

    SealedNote empty;
    Bytes emptystored;
    empty.serialize(emptystored);
    EXPECT_TRUE(empty.checkstored(emptystored)) << "the empty note needs no key";
    // Needing no key does not mean being unchecked: a changed header byte is refused for the empty
    // note as well.
    emptystored[64] ^= 1;
    EXPECT_FALSE(empty.checkstored(emptystored));
}

// upgrade's road: a trailer moved onto another program is written as it is and checked byte for
// byte, whatever it holds (nothing is deciphered); on every failure the destination is as it was.
TEST_F(CarrierRoad, VerbatimTrailerMovesOntoAnotherProgram) {
    NamedTemporary first;
    SealedNote note;
    note.setkey(plain("pw", true));
    note.settext(plain("moved note"));
    ASSERT_EQ(savecarrier(note, ProgramPart::wholefile(program.c_str()), destination, first),
              CarrierWrite::ok);
    Bytes trailer;
    {
        // The reader is confined to this block, so it is gone before the saves below replace the
        // file it was opened on.
        FileEndData end(destination, true);
        ASSERT_TRUE(end.read(trailer));
    }
    // Another length and another pattern than the first program, so that any remains of the old
    // one would show.
    Bytes newer(4321);
    for (size_t i = 0; i < newer.size(); ++i)
        newer[i] = static_cast<unsigned char>(i * 11 + 5);
    std::string newprogram = path("Hushpad-new.exe");
    put(newprogram, newer);

    failfileoperation(0);
    const Bytes before = get(destination);
    {
        NamedTemporary counting;
        ASSERT_EQ(savetrailer(trailer, ProgramPart::prefix(newprogram.c_str(), 4321), destination,
                              counting),
                  CarrierWrite::ok);
    }
    const int steps = fileoperations();
    // The expected file is put together by hand from program, trailer and end header, so the
    // comparison does not lean on the code that writes carriers.
    Bytes expected = newer;
    expected.insert(expected.end(), trailer.begin(), trailer.end());
    unsigned char end[FileEndData::endheadersize];
    enc32le(end, FileEndData::endmarker);
    enc32le(end + 4, static_cast<uint32_t>(trailer.size()));
    expected.insert(expected.end(), end, end + sizeof end);
    EXPECT_EQ(get(destination), expected);
    // savetrailer was given no key, yet the moved note still opens under its old passphrase.
    EXPECT_EQ(opentext("pw"), "moved note");

    for (int step = 1; step <= steps; ++step) {
        SCOPED_TRACE("step " + std::to_string(step) + " of " + std::to_string(steps));
        put(destination, before);
        NamedTemporary tmp;
        failfileoperation(step);
        CarrierWrite result =
            savetrailer(trailer, ProgramPart::prefix(newprogram.c_str(), 4321), destination, tmp);
        failfileoperation(0);
        // There are only two permitted outcomes: the complete new file if the save reports ok, the
        // former one byte for byte if not.
        EXPECT_EQ(get(destination), result == CarrierWrite::ok ? expected : before);
        EXPECT_EQ(names(), (std::set<std::string>{"Hushpad.exe", "Hushpad-new.exe", "note.exe"}));
    }
}

TEST(PathSplit, FolderPartEndsAtTheLastSeparatorOfThePlatform) {
    // The size includes the separator: "dir/note.exe" gives 4 for "dir/". On Windows both slashes
    // count, whichever comes last, and so does the colon of a drive, hence 2 for "C:note.exe";
    // elsewhere a backslash is an ordinary character of the name.
    static const struct {
        const char* path;
        size_t size;
    } cases[] = {
        {"note.exe", 0},
        {"dir/note.exe", 4},
        {"/a/b/", 5},
#ifdef _WIN32
        {"C:\\notes\\note.exe", 9},
        {"C:note.exe", 2},
        {"C:\\notes/sub\\x.exe", 13},
#else
        {"a\\b.exe", 0},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(dirpartsize(c.path), c.size);
        // Without a folder part dirpart returns the whole path and not an empty string, so only
        // dirpartsize, with its 0, tells "note.exe" from a folder.
        EXPECT_EQ(dirpart(c.path), c.size == 0 ? std::string(c.path) : std::string(c.path, c.size));
    }
}

}  // namespace
