// Running out of memory at any point of a save or an open. This program replaces the global
// operator new with one that can be told to fail at its n-th call on one thread; each walk makes
// the n-th allocation of an operation fail for n = 1, 2, ... until the operation completes
// without reaching it, and checks after each that nothing the user had is lost.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "../common/failingnew.h"
#include "carriers.h"
#include "document.h"
#include "driver.h"
#include "startup.h"

using failingnew::arm;
using failingnew::disarm;

namespace {

using carriers::Opened;

class Environment : public ::testing::Environment {
    void SetUp() override { startup(); }
};
const auto* environment = ::testing::AddGlobalTestEnvironment(new Environment);

const std::string oldtext = "the note as it was, long enough to span several cipher blocks";
const std::string newtext = "the note as the user changed it, longer again than the old one was";

std::string textof(const SealedNote& note) {
    Plaintext text;
    if (!note.gettext(text)) return "<does not open>";
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// A folder with a copy of the real program standing in for the running one, and a carrier of it
// holding the old note under "old".
class LowMemory : public carriers::StandIn {
protected:
    LowMemory() : StandIn("lowmemory-") {}
    void SetUp() override {
        StandIn::SetUp();
        if (HasFatalFailure()) return;
        carrier = folder + "note.exe";
        olddata = carriers::sealed("old", oldtext);
        oldcarrier = carriers::carrierbytes(programbytes, olddata);
        ASSERT_TRUE(driver::writefile(carrier, oldcarrier));
    }
    void TearDown() override { disarm(); }

    std::string bytesofcarrier() const {
        std::string bytes;
        driver::readfile(carrier, bytes);
        return bytes;
    }
    int temporaries() const { return driver::countfiles(folder, "Hushpad-*.tmp"); }

    std::string carrier;
    std::vector<unsigned char> olddata;  // the note behind the program in oldcarrier
    std::string oldcarrier;
};

// The Save command's part below the window: the editor's text sealed into the loaded note, then
// the save onto its carrier. The note must open after every failure with the old or the new text,
// the carrier on disk must be the old one whole or the new one whole, and no temporary file may
// be left. Only sealing may throw (before it changes anything); the save itself reports.
TEST_F(LowMemory, AnyFailingAllocationOfASaveLeavesTheOldCarrierIntact) {
    int failures = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        ASSERT_TRUE(driver::writefile(carrier, oldcarrier));
        Document document;
        ASSERT_TRUE(document.load(carrier));
        document.note().setkey(carriers::passphrase("old"));
        ASSERT_TRUE(document.note().checkkey());
        Plaintext edited = carriers::plain(newtext);
        const SaveSource source{program, {640, 480, false}};

        bool saved = false;
        bool threw = false;
        bool reached = false;
        std::vector<std::string> boxes = carriers::answeringboxes([&] {
            arm(n);
            try {
                document.note().settext(edited);
                saved = document.save(source);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            reached = disarm();
        });
        if (!reached) {
            EXPECT_TRUE(saved);
            EXPECT_EQ(textof(document.note()), newtext);
            Opened opened = carriers::openfile(carrier, "old");
            EXPECT_TRUE(opened.opens);
            EXPECT_EQ(opened.text, newtext);
            EXPECT_EQ(temporaries(), 0);
            break;
        }
        ++failures;
        for (const std::string& box : boxes)
            EXPECT_EQ(box, "儲存檔案錯誤!");
        EXPECT_EQ(document.path(), carrier);
        EXPECT_TRUE(document.note().checkkey()) << "the note must stay sealed under its key";
        if (threw) {
            EXPECT_EQ(textof(document.note()), oldtext) << "a failed seal changed the note";
        } else {
            std::string text = textof(document.note());
            EXPECT_TRUE(text == oldtext || text == newtext) << text;
        }
        if (saved) {
            EXPECT_EQ(carriers::openfile(carrier, "old").text, newtext);
        } else {
            EXPECT_TRUE(bytesofcarrier() == oldcarrier) << "the old carrier was touched";
            EXPECT_EQ(carriers::openfile(carrier, "old").text, oldtext);
        }
        EXPECT_EQ(temporaries(), 0) << "a temporary file was left beside the carrier";
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(failures, 5) << "the walk must reach into the save";
}

// The start-up open: the carrier read, the passphrase asked and checked, the text deciphered for
// the editor. Running out of memory may end the open (WinMain reports it), but the carrier stays
// as it was and the document is either untouched or holds exactly that carrier's note.
TEST_F(LowMemory, AnyFailingAllocationOfAnOpenLeavesTheCarrierAndAWholeDocument) {
    static int prompts = 0;
    PassphrasePrompt ask = [](Plaintext& out) {
        ++prompts;
        Plaintext typed = carriers::passphrase("old");
        out.swap(typed);
        return true;
    };
    int failures = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        Document document;
        OpenResult result = OpenResult::failed;
        std::string text;
        bool threw = false;
        arm(n);
        try {
            result = opencarrier(carrier, document, ask);
            Plaintext shown;
            if (result == OpenResult::opened && document.note().gettext(shown))
                text.assign(reinterpret_cast<const char*>(shown.data()), shown.size());
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        bool reached = disarm();
        EXPECT_TRUE(bytesofcarrier() == oldcarrier);
        EXPECT_EQ(temporaries(), 0);
        if (!reached) {
            EXPECT_EQ(static_cast<int>(result), static_cast<int>(OpenResult::opened));
            EXPECT_EQ(text, oldtext);
            break;
        }
        ++failures;
        EXPECT_TRUE(threw) << "an open that ran out of memory must not pass for another result";
        if (document.path().empty()) {
            EXPECT_TRUE(document.note().isempty()) << "a note without its carrier's name";
        } else {
            EXPECT_EQ(document.path(), carrier);
            std::vector<unsigned char> held;
            document.note().serialize(held);
            EXPECT_TRUE(held == olddata) << "the document holds part of the carrier's note";
        }
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(failures, 3) << "the walk must reach into the open";
    EXPECT_GT(prompts, 0);
}

// Changing the passphrase re-seals the text under the new key; running out of memory must leave
// the old key with the old payload, never the new key over a payload it cannot open.
TEST(LowMemoryReseal, AnyFailingAllocationKeepsKeyAndPayloadTogether) {
    for (int n = 1;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        Document document;
        document.note().setkey(carriers::passphrase("old"));
        document.note().settext(carriers::plain(oldtext));
        Plaintext passphrase = carriers::passphrase("new");
        bool threw = false;
        arm(n);
        try {
            document.changepassphrase(passphrase);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        bool reached = disarm();
        EXPECT_TRUE(document.note().checkkey()) << "key and payload came apart";
        EXPECT_EQ(textof(document.note()), oldtext);
        if (!reached) {
            EXPECT_FALSE(threw);
            break;
        }
        EXPECT_TRUE(threw);
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
