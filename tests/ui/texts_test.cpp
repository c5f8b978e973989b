// The texts of every language: which language a Windows display language gets, every text in
// every language's table, and the formats with numbers, each language with its own word order.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

#include "../../lifecycle/messages.h"

namespace {

class Texts : public testing::Test {
protected:
    void TearDown() override { text::uselanguage(text::automaticlanguage()); }
};

// Any Chinese speaks the Traditional Chinese texts; every other language English.
TEST_F(Texts, EachDisplayLanguageGetsTheNearestLanguageThereIs) {
    const struct {
        LANGID display;
        LANGID spoken;
    } cases[] = {
        {0x0404, text::chinese}, {0x0804, text::chinese}, {0x0C04, text::chinese},
        {0x1004, text::chinese}, {0x1404, text::chinese}, {0x0409, text::english},
        {0x0809, text::english}, {0x0407, text::english}, {0x0411, text::english},
        {0x040C, text::english}, {0x0000, text::english},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        text::uselanguage(c.display);
        EXPECT_EQ(text::language(), c.spoken);
    }
}

// The ids that language's string table holds.
std::set<unsigned> ids(LANGID language) {
    std::set<unsigned> found;
    for (unsigned block = 1; block < 4096; ++block) {
        HRSRC resource = FindResourceExW(nullptr, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(block),
                                         language);
        if (!resource) continue;
        // FindResourceExW falls back to another language; only the exact one counts.
        auto entry = static_cast<const wchar_t*>(LockResource(LoadResource(nullptr, resource)));
        for (unsigned i = 0; i < 16; ++i) {
            if (*entry) found.insert((block - 1) * 16 + i);
            entry += 1 + *entry;
        }
    }
    return found;
}

// A text added to one language only would show in another language's words.
TEST_F(Texts, EveryLanguageHasEveryText) {
    std::set<unsigned> chinese = ids(text::chinese);
    EXPECT_GT(chinese.size(), 50u);
    EXPECT_EQ(ids(text::english), chinese);
    for (unsigned id : chinese) {
        std::wstring english = text::Text(static_cast<unsigned short>(id)).in(text::english);
        for (wchar_t c : english)
            EXPECT_TRUE(c < 0x2E80) << "id " << id << " holds a Chinese character in English";
    }
}

// The formats with numbers are whole sentences per language, so each puts the number where its
// grammar wants it and says one item as one.
TEST_F(Texts, FormatsPutTheNumbersInEachLanguagesOrder) {
    const struct {
        const char* name;
        const text::Text& format;
        long first, second, third;
        const wchar_t* chinese;
        const wchar_t* english;
    } cases[] = {
        {"StatusPosition", text::statusposition, 12, 3, 0, L"第 12 行，第 3 欄", L"Ln 12, Col 3"},
        {"StatusSelection", text::statusselection, 12, 3, 7, L"第 12 行，第 3 欄 (已選取 7 個字元)",
         L"Ln 12, Col 3 (7 selected)"},
        {"Zoom", text::statuszoom, 150, 0, 0, L"150%", L"150%"},
        {"ReplacedMany", text::replacedcount, 5, 0, 0, L"已取代 5 個項目。", L"Replaced 5 items."},
        {"ReplacedOne", text::replacedone, 1, 0, 0, L"已取代 1 個項目。", L"Replaced 1 item."},
        {"AboutYears", text::strengthabout[5], 3, 0, 0, L"破解約需 3 年", L"about 3 years to crack"},
        {"AboutOneDay", text::strengthaboutone[4], 1, 0, 0, L"破解約需 1 天", L"about 1 day to crack"},
        {"MoreThan", text::strengthmorethan, 10000, 0, 0, L"破解需超過 10000 世紀",
         L"more than 10000 centuries to crack"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (LANGID language : {text::chinese, text::english}) {
            wchar_t out[128];
            wsprintfW(out, c.format.in(language), c.first, c.second, c.third);
            EXPECT_EQ(std::wstring(out), language == text::chinese ? c.chinese : c.english);
        }
    }
    // The strength line places the word and the time as one format.
    for (LANGID language : {text::chinese, text::english}) {
        text::uselanguage(language);
        wchar_t out[128];
        wsprintfW(out, text::strengthline, static_cast<const wchar_t*>(text::strengthwords[0]),
                  static_cast<const wchar_t*>(text::strengthinstantly));
        EXPECT_EQ(std::wstring(out), language == text::chinese ? L"強度: 極弱 - 瞬間即可破解"
                                                               : L"Strength: very weak - cracked instantly");
    }
}

// A text handed out stays valid and unchanged after the language changes.
TEST_F(Texts, ATextHandedOutOutlivesAChangeOfLanguage) {
    text::uselanguage(text::chinese);
    const wchar_t* chinese = text::savequestion;
    text::uselanguage(text::english);
    const wchar_t* english = text::savequestion;
    EXPECT_EQ(std::wstring(chinese), L"是否儲存修改?");
    EXPECT_EQ(std::wstring(english), L"Save changes?");
}

}  // namespace
