// The passphrase strength estimate: a table of passphrases with the time an attacker needs, each
// weak one chosen so that it would be strong if the penalty it stands for were lost.
#include "strength.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

// gtest names the time classes and the cases in its messages.
void PrintTo(CrackTime t, std::ostream* out) {
    static const char* const names[] = {"instantly", "seconds", "minutes",  "hours",
                                        "days",      "years",   "centuries"};
    *out << names[static_cast<int>(t)];
}

namespace {

StrengthEstimate ofutf8(const std::string& text) {
    return estimatestrengthutf8(reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<uint32_t>(text.size()));
}

struct Case {
    const char* name;
    const char* text;  // UTF-8 (the tests are compiled to code page 950 like the program)
    CrackTime lowest;
    CrackTime highest;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

const Case cases[] = {
    // Weak: the most common passwords, and one of each pattern the estimate knows.
    {"the most common password", u8"password", CrackTime::instantly, CrackTime::instantly},
    {"digits counting up", u8"123456", CrackTime::instantly, CrackTime::instantly},
    {"keyboard row", u8"qwerty", CrackTime::instantly, CrackTime::instantly},
    {"one letter repeated", u8"aaaaaaaa", CrackTime::instantly, CrackTime::instantly},
    {"a date", u8"19991231", CrackTime::instantly, CrackTime::instantly},
    {"common word and a year", u8"dragon2024", CrackTime::instantly, CrackTime::instantly},
    {"common word, year and symbol", u8"dragon2024!", CrackTime::instantly, CrackTime::instantly},
    // Without the substitutions the leet spelling would count as random symbols (years).
    {"substituted common word", u8"P@ssw0rd!2024", CrackTime::instantly, CrackTime::instantly},
    // Without the repeat penalty each of these is centuries of random characters.
    {"long run of one consonant", u8"zzzzzzzzzzzzzzzzzzzz", CrackTime::instantly,
     CrackTime::instantly},
    {"piece repeated", u8"xq7!xq7!xq7!xq7!", CrackTime::instantly, CrackTime::instantly},
    // Sequences: the alphabet has too few vowels here to pass for words.
    {"alphabet", u8"abcdefghijklmnopqrst", CrackTime::instantly, CrackTime::instantly},
    {"digits counting down", u8"98765432109876543210", CrackTime::instantly, CrackTime::instantly},
    {"capitals counting down", u8"ZYXWVUTSRQPONM", CrackTime::instantly, CrackTime::instantly},
    // Keyboard walks, along rows and down columns.
    {"columns walked", u8"1qaz2wsx3edc4rfv", CrackTime::instantly, CrackTime::minutes},
    {"bottom row", u8"zxcvbnm,./", CrackTime::instantly, CrackTime::instantly},
    {"row walked backwards", u8"poiuytrewq", CrackTime::instantly, CrackTime::instantly},
    // Dates as people write them; as random digits and marks, twenty characters take centuries.
    {"dates with separators", u8"2024-05-01 31/12/1999", CrackTime::instantly, CrackTime::seconds},
    {"full-width digits as an input method types them", u8"１２３４５６７８", CrackTime::instantly,
     CrackTime::instantly},
    {"short Chinese word", u8"密碼", CrackTime::instantly, CrackTime::instantly},
    {"common Chinese phrase and digits", u8"我愛你1314", CrackTime::instantly,
     CrackTime::instantly},
    {"two Chinese characters", u8"貓咪", CrackTime::instantly, CrackTime::seconds},

    // Medium.
    {"eight random characters", u8"zq8Rk3vW", CrackTime::minutes, CrackTime::days},
    {"three common words", u8"purple monkey dishwasher", CrackTime::hours, CrackTime::years},
    // A guesser of word passphrases tries the usual separators first: not years.
    {"four short words", u8"tiger-lamp-rose-bike", CrackTime::hours, CrackTime::days},
    {"four three-letter words", u8"cat dog sun box", CrackTime::instantly, CrackTime::minutes},
    {"short Chinese sentence", u8"今天天氣很好", CrackTime::minutes, CrackTime::days},
    {"ten random characters", u8"Xk9#mQ2v!L", CrackTime::days, CrackTime::years},

    // Strong.
    {"four words", u8"correct horse battery staple", CrackTime::centuries, CrackTime::centuries},
    {"four words run together", u8"correcthorsebatterystaple", CrackTime::centuries,
     CrackTime::centuries},
    {"five words, capitals and a number", u8"Correct-Horse-Battery-Staple-Orange-42",
     CrackTime::centuries, CrackTime::centuries},
    {"sixteen random characters", u8"hT9#vQw2$Lm4pZ!x", CrackTime::centuries, CrackTime::centuries},
    {"sixteen random letters and digits", u8"q8Zr2kWx7Mp3Lt5N", CrackTime::centuries,
     CrackTime::centuries},
    {"long Chinese sentence", u8"我的貓喜歡在窗邊睡午覺", CrackTime::centuries,
     CrackTime::centuries},
};

class StrengthTable : public ::testing::TestWithParam<Case> {};

TEST_P(StrengthTable, TakesTheExpectedTime) {
    const Case& c = GetParam();
    StrengthEstimate e = ofutf8(c.text);
    EXPECT_GE(e.time, c.lowest) << "10^" << e.log10guesses << " guesses";
    EXPECT_LE(e.time, c.highest) << "10^" << e.log10guesses << " guesses";
}

std::string casename(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    bool upper = true;
    for (const char* p = info.param.name; *p; ++p) {
        char c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            name += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Passphrases, StrengthTable, ::testing::ValuesIn(cases), casename);

// The three ways in agree: code points, UTF-16 with a surrogate pair, UTF-8.
TEST(StrengthInput, EveryEncodingGivesOneEstimate) {
    const std::u32string text = U"Hush 密碼 \U00020000 pad-2024";
    const std::u16string units = u"Hush 密碼 \U00020000 pad-2024";
    const std::string bytes = u8"Hush 密碼 \U00020000 pad-2024";
    StrengthEstimate points = estimatestrength(reinterpret_cast<const uint32_t*>(text.data()),
                                               static_cast<uint32_t>(text.size()));
    StrengthEstimate wide =
        estimatestrengthutf16(units.data(), static_cast<uint32_t>(units.size()));
    StrengthEstimate narrow = ofutf8(bytes);
    EXPECT_DOUBLE_EQ(points.log10guesses, wide.log10guesses);
    EXPECT_DOUBLE_EQ(points.log10guesses, narrow.log10guesses);
    EXPECT_GT(points.log10guesses, 0);
    // Empty: nothing to guess.
    EXPECT_EQ(estimatestrengthutf16(nullptr, 0).log10guesses, 0);
    EXPECT_EQ(estimatestrengthutf16(nullptr, 0).time, CrackTime::instantly);
}

// Conservative: over random strings of every mix of classes, the estimate never claims more
// than trying every character of the classes used at every place, and it never goes negative.
TEST(StrengthBound, NeverMoreThanTryingEveryCharacter) {
    static const char* const alphabets[] = {
        "abcdefghijklmnopqrstuvwxyz",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz",
        "0123456789",
        "abcdefghijklmnopqrstuvwxyz0123456789",
        "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ ",
        ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!\"#$%&'()*+,-./:;<=>?@["
         "\\]^_`{|}~ "),
    };
    std::mt19937 random(20261223);
    for (const char* alphabet : alphabets) {
        size_t size = std::strlen(alphabet);
        for (int round = 0; round < 200; ++round) {
            std::string text;
            size_t length = 1 + random() % 40;
            for (size_t i = 0; i < length; ++i)
                text += alphabet[random() % size];
            SCOPED_TRACE(text);
            // The classes text uses, and their sizes.
            bool lower = false, upper = false, digit = false, symbol = false;
            for (char c : text) {
                lower = lower || (c >= 'a' && c <= 'z');
                upper = upper || (c >= 'A' && c <= 'Z');
                digit = digit || (c >= '0' && c <= '9');
                symbol = symbol || !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                     (c >= '0' && c <= '9'));
            }
            double used =
                (lower ? 26 : 0) + (upper ? 26 : 0) + (digit ? 10 : 0) + (symbol ? 33 : 0);
            StrengthEstimate e = ofutf8(text);
            EXPECT_LE(e.log10guesses, length * std::log10(used) + 1e-9);
            EXPECT_GE(e.log10guesses, 0);
        }
    }
}

// Past the part searched for patterns, a repeat still adds nothing: 300 times "a" is no
// stronger than 30 times.
TEST(StrengthBound, LongRepeatStaysWeak) {
    EXPECT_EQ(ofutf8(std::string(300, 'a')).time, CrackTime::instantly);
    std::string abab;
    for (int i = 0; i < 100; ++i)
        abab += "ab";
    EXPECT_EQ(ofutf8(abab).time, CrackTime::instantly);
}

// The time classes at an attacker's 10^10 guesses a second, at their edges.
TEST(StrengthWords, TimeClassesAndWords) {
    static const struct {
        double log10guesses;
        CrackTime time;
        uint32_t amount;
        bool beyond;
        Strength strength;
    } edges[] = {
        {0, CrackTime::instantly, 0, false, Strength::veryweak},
        {9.99, CrackTime::instantly, 0, false, Strength::veryweak},
        {10, CrackTime::seconds, 1, false, Strength::veryweak},
        {11.5, CrackTime::seconds, 31, false, Strength::veryweak},
        {11.8, CrackTime::minutes, 1, false, Strength::veryweak},   // 63 seconds
        {14.04, CrackTime::hours, 3, false, Strength::weak},        // 3.04 hours
        {15, CrackTime::days, 1, false, Strength::weak},            // 1.16 days
        {18.5, CrackTime::years, 10, false, Strength::fair},        // 10.02 years
        {20.5, CrackTime::centuries, 10, false, Strength::strong},  // 10.02 centuries
        {23.4, CrackTime::centuries, 7959, false, Strength::strong},
        {23.6, CrackTime::centuries, strengthcap, true, Strength::strong},
        {300, CrackTime::centuries, strengthcap, true, Strength::strong},
    };
    for (const auto& edge : edges) {
        SCOPED_TRACE(edge.log10guesses);
        StrengthEstimate e = describestrength(edge.log10guesses);
        EXPECT_EQ(e.time, edge.time);
        EXPECT_EQ(e.amount, edge.amount);
        EXPECT_EQ(e.beyond, edge.beyond);
        EXPECT_EQ(e.strength, edge.strength);
    }
}

}  // namespace
