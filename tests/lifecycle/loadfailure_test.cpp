// Damaged carriers named by the edit switch of the real Hushpad.exe: each kind of damage ends in
// the load error or in the wrong-passphrase answer, never in a crash or a window.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "carriers.h"
#include "driver.h"
#include "programs.h"

namespace {

using carriers::getu32;
using carriers::putu32;

struct Damage {
    const char* name;
    void (*apply)(std::string& bytes, size_t trailer);  // trailer: offset of the trailer data
    bool prompts;  // the note parses, so the prompt comes; the right passphrase then fails
};

size_t endof(const std::string& bytes) {
    return bytes.size() - carriers::kendheader;
}

const Damage damages[] = {
    {"BadMagic", [](std::string& b, size_t t) { b[t] ^= 0x20; }, false},
    {"LengthBeyondTheFile",
     [](std::string& b, size_t) { putu32(b, b.size() - 4, static_cast<uint32_t>(b.size())); },
     false},
    {"PaddedLengthMismatch",
     [](std::string& b, size_t t) {
         putu32(b, t + carriers::kpaddedlength, getu32(b, t + carriers::kpaddedlength) + 16);
     },
     false},
    {"TruncatedPayload",
     [](std::string& b, size_t t) {
         // Sixteen payload bytes cut away, the end header rewritten to fit what is left.
         uint32_t length = static_cast<uint32_t>(endof(b) - t) - 16;
         b.erase(endof(b) - 16, 16);
         putu32(b, b.size() - 4, length);
     },
     false},
    // Headers no passphrase can open are damage, told before any prompt. Regression: they were
    // met with the prompt and then "無效密碼!" for the right passphrase.
    {"TextLengthBeyondPaddedLength",
     [](std::string& b, size_t t) {
         putu32(b, t + carriers::ktextlength, getu32(b, t + carriers::kpaddedlength) + 1);
     },
     false},
    {"TextLengthFFFFFFF0",
     [](std::string& b, size_t t) { putu32(b, t + carriers::ktextlength, 0xFFFFFFF0u); }, false},
    {"PaddedLengthNotOfWholeBlocks",
     [](std::string& b, size_t t) {
         // One byte more of payload, announced by both headers, so only the block count is wrong.
         uint32_t length = static_cast<uint32_t>(endof(b) - t) + 1;
         b.insert(endof(b), 1, 'p');
         putu32(b, t + carriers::kpaddedlength, getu32(b, t + carriers::kpaddedlength) + 1);
         putu32(b, b.size() - 4, length);
     },
     false},
    {"FlippedPayloadByte", [](std::string& b, size_t) { b[endof(b) - 1] ^= 0x01; }, true},
};

std::string damagename(const ::testing::TestParamInfo<Damage>& info) {
    return info.param.name;
}

class DamagedCarrier : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedCarrier, EndsInTheLoadErrorOrTheWrongPassphrase) {
    const Damage& damage = GetParam();
    std::string program;
    std::string folder =
        programs::folderwithprogram(std::string("loadfailure-") + damage.name, program);
    ASSERT_FALSE(folder.empty());
    std::string bytes = carriers::carrierbytes(programs::programbytes(),
                                               carriers::sealed("pw", std::string(40, 'n')));
    damage.apply(bytes, programs::programbytes().size());
    std::string carrier = folder + "damaged.exe";
    ASSERT_TRUE(driver::writefile(carrier, bytes));

    driver::Process process;
    ASSERT_TRUE(programs::start(process, program, "-edit:" + driver::quote(carrier)));
    if (damage.prompts) {
        ASSERT_TRUE(programs::answerprompt(process.id(), "pw"));
        std::string message;
        ASSERT_TRUE(driver::answermessagebox(process.id(), message));
        EXPECT_EQ(message, "無效密碼!");
        ASSERT_TRUE(programs::answerprompt(process.id(), "", nullptr, true));
    }
    programs::Ending ending = programs::finish(process);
    ASSERT_TRUE(ending.ended);
    EXPECT_EQ(ending.code, damage.prompts ? 0u : programs::kfailed);
    EXPECT_EQ(ending.boxes, damage.prompts ? std::vector<std::string>{}
                                           : std::vector<std::string>{"載入檔案錯誤!"});
    EXPECT_FALSE(ending.mainwindow);
}

INSTANTIATE_TEST_SUITE_P(EditSwitch, DamagedCarrier, ::testing::ValuesIn(damages), damagename);

}  // namespace
