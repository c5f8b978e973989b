// The passphrase forms: the code-page bytes of a typed passphrase by each rule, the same whether
// Windows converts (the program, the tool on Windows) or the tables do (the tool natively, the
// web page), and the order an opening tries them in.
#include "passphraseforms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "codepagetables.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

Plaintext wide(const std::u16string& text) {
    Plaintext out;
    for (char16_t unit : text) {
        unsigned char bytes[2] = {static_cast<unsigned char>(unit),
                                  static_cast<unsigned char>(unit >> 8)};
        out.append(bytes, 2);
    }
    return out;
}

// The form's bytes before its zero byte in hex, or "-" for none.
std::string hex(const Plaintext& form, bool made) {
    if (!made) return "-";
    std::string out;
    char digits[3];
    for (uint32_t i = 0; i + 1 < form.size(); ++i) {
        std::snprintf(digits, sizeof digits, "%02X", form.data()[i]);
        out += digits;
    }
    return out;
}

std::string formof(const Plaintext& text, unsigned codepage, FormRule rule) {
    Plaintext form;
    bool made = passphraseform(text, codepage, rule, form);
    if (made && (form.size() == 0 || form.data()[form.size() - 1] != 0)) return "no zero byte";
    if (!made && form.size() != 0) return "a form left behind";
    return hex(form, made);
}

struct Case {
    const char* name;
    std::u16string typed;
    // The system and '?' forms in 950 and 1252, then the exact forms in 950, 936, 932, 949,
    // 1252 and 65001, as WideCharToMultiByte makes them (Wine 8's tables).
    const char* forms[10];
};

const Case cases[] = {
    {"ASCII",
     u"Secret 123",
     {"53656372657420313233", "53656372657420313233", "53656372657420313233",
      "53656372657420313233", "53656372657420313233", "53656372657420313233",
      "53656372657420313233", "53656372657420313233", "53656372657420313233",
      "53656372657420313233"}},
    {"Traditional Chinese",
     u"密碼測試",
     {"B14BBD58B4FAB8D5", "B14BBD58B4FAB8D5", "3F3F3F3F", "3F3F3F3F", "B14BBD58B4FAB8D5",
      "C3DCB4619C79D487", "96A7E1F991AA8E8E", "DACBD8A7F6B4E3CB", "-", "E5AF86E7A2BCE6B8ACE8A9A6"}},
    {"Simplified Chinese",
     u"简体",
     {"3FCA5E", "3FCA5E", "3F3F", "3F3F", "-", "BCF2CCE5", "-", "-", "-", "E7AE80E4BD93"}},
    {"Japanese",
     u"日本語",
     {"A4E9A5BBBB79", "A4E9A5BBBB79", "3F3F3F", "3F3F3F", "A4E9A5BBBB79", "C8D5B1BED55A",
      "93FA967B8CEA", "ECEDDCE2E5DE", "-", "E697A5E69CACE8AA9E"}},
    {"Korean",
     u"한국어",
     {"3F3F3F", "3F3F3F", "3F3F3F", "3F3F3F", "-", "-", "-", "C7D1B1B9BEEE", "-",
      "ED959CEAB5ADEC96B4"}},
    {"accented letter",
     u"café",
     {"63616665", "6361663F", "636166E9", "636166E9", "-", "636166A8A6", "-", "-", "636166E9",
      "636166C3A9"}},
    {"wave dash", u"〜", {"A1E3", "3F", "3F", "3F", "-", "-", "-", "-", "-", "E3809C"}},
    {"box drawing",
     u"═╞╡╪─│┼",
     {"F9F9F9E9F9EBF9EAA277A278A271", "F9F9F9E9F9EBF9EAA277A278A271", "2DA6A62B2DA62B",
      "3F3F3F3F3F3F3F", "F9F9F9E9F9EBF9EAA277A278A271", "A854A862A865A86EA9A4A9A6A9E0", "-", "-",
      "-", "E29590E2959EE295A1E295AAE29480E29482E294BC"}},
    {"private use",
     u"\uE000",
     {"FA40", "FA40", "3F", "3F", "FA40", "AAA1", "F040", "C9A1", "-", "EE8080"}},
    {"in no code page",
     u"ก😀",
     {"3F3F3F", "3F3F3F", "3F3F3F", "3F3F3F", "-", "-", "-", "-", "-", "E0B881F09F9880"}},
    {"empty", u"", {"", "", "", "", "", "", "", "", "", ""}},
};

TEST(PassphraseForms, EachRuleGivesTheBytesWindowsGives) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plaintext text = wide(c.typed);
        std::string got[10] = {
            formof(text, 950, FormRule::system),  formof(text, 950, FormRule::question),
            formof(text, 1252, FormRule::system), formof(text, 1252, FormRule::question),
            formof(text, 950, FormRule::exact),   formof(text, 936, FormRule::exact),
            formof(text, 932, FormRule::exact),   formof(text, 949, FormRule::exact),
            formof(text, 1252, FormRule::exact),  formof(text, 65001, FormRule::exact),
        };
        static const char* const columns[10] = {
            "950 system", "950 '?'",   "1252 system", "1252 '?'",   "950 exact",
            "936 exact",  "932 exact", "949 exact",   "1252 exact", "65001 exact"};
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(got[i], c.forms[i]) << columns[i];
    }
}

// Every form an opening tries, in order, each once: the program's prompt and the tool try these,
// so any carrier sealed by an earlier version of either opens with what its owner typed.
TEST(PassphraseForms, AnOpeningTriesTheSystemFormsThenTheExactOnes) {
    struct Opening {
        const char* name;
        unsigned systemcodepage;
        std::u16string typed;
        std::vector<std::string> forms;
    } openings[] = {
        {"a look-alike, the '?', then other code pages",
         950,
         u"café",
         {"63616665", "6361663F", "636166A8A6", "636166E9"}},
        {"the same bytes only once", 1252, u"café", {"636166E9", "636166A8A6"}},
        {"no exact form anywhere", 950, u"〜", {"A1E3", "3F"}},
        {"every common code page",
         950,
         u"密碼測試",
         {"B14BBD58B4FAB8D5", "C3DCB4619C79D487", "96A7E1F991AA8E8E", "DACBD8A7F6B4E3CB"}},
        {"Simplified Chinese on Traditional Windows", 950, u"简体", {"3FCA5E", "BCF2CCE5"}},
        {"a UTF-8 Windows",
         65001,
         u"密碼",
         {"E5AF86E7A2BC", "B14BBD58", "C3DCB461", "96A7E1F9", "DACBD8A7"}},
        {"empty", 950, u"", {""}},
    };
    for (const Opening& o : openings) {
        SCOPED_TRACE(o.name);
        Plaintext forms;
        openingforms(wide(o.typed), o.systemcodepage, forms);
        std::vector<std::string> got;
        uint32_t start = 0;
        for (uint32_t i = 0; i < forms.size(); ++i) {
            if (forms.data()[i] != 0) continue;
            Plaintext form;
            form.append(forms.data() + start, i + 1 - start);
            got.push_back(hex(form, true));
            start = i + 1;
        }
        EXPECT_EQ(start, forms.size()) << "the last form has no zero byte";
        EXPECT_EQ(got, o.forms);
    }
}

TEST(PassphraseForms, AnUnknownCodePageGivesNoForm) {
    Plaintext form;
    form.append("x", 1);
    EXPECT_FALSE(passphraseform(wide(u"abc"), 12345, FormRule::system, form));
    EXPECT_EQ(form.size(), 0u);
}

#ifdef _WIN32
// The tables the native tool and the web page convert with are Windows' own: every unit of the
// Basic Multilingual Plane, alone and in runs of 256, by every rule in every code page, gives
// the bytes WideCharToMultiByte gives. Under Wine this compares with Wine's conversion, which
// the tables were made from (scripts/codepage-tables.sh); on Windows with Windows' own.
TEST(CodePageTables, EveryUnitConvertsAsTheSystemConverts) {
    const FormRule rules[] = {FormRule::system, FormRule::question, FormRule::exact};
    for (unsigned codepage : formcodepages) {
        for (FormRule rule : rules) {
            int differ = 0;
            for (unsigned high = 0; high < 256; ++high) {
                Plaintext run;
                for (unsigned low = 0; low < 256; ++low) {
                    unsigned char unit[2] = {static_cast<unsigned char>(low),
                                             static_cast<unsigned char>(high)};
                    Plaintext one, bysystem, bytable;
                    one.append(unit, 2);
                    run.append(unit, 2);
                    bool madesystem = passphraseform(one, codepage, rule, bysystem);
                    bool madetable = tableform(one, codepage, rule, bytable);
                    if (madesystem != madetable || !Plaintext::equals(bysystem, bytable)) {
                        if (++differ <= 5)
                            ADD_FAILURE()
                                << "code page " << codepage << " rule " << static_cast<int>(rule)
                                << " U+" << std::hex << (high << 8 | low) << ": system "
                                << hex(bysystem, madesystem) << ", table "
                                << hex(bytable, madetable);
                    }
                }
                Plaintext bysystem, bytable;
                bool madesystem = passphraseform(run, codepage, rule, bysystem);
                bool madetable = tableform(run, codepage, rule, bytable);
                if (madesystem != madetable || !Plaintext::equals(bysystem, bytable))
                    ADD_FAILURE() << "code page " << codepage << " rule " << static_cast<int>(rule)
                                  << ": the run of U+" << std::hex << (high << 8) << " differs";
            }
            EXPECT_EQ(differ, 0) << "code page " << codepage;
        }
    }
}

// UTF-8, which the tables do not hold, converted by hand as Windows converts it: lone
// surrogates included.
TEST(CodePageTables, UTF8AsTheSystemConverts) {
    const FormRule rules[] = {FormRule::system, FormRule::question, FormRule::exact};
    const std::u16string texts[] = {u"密碼 café 😀", std::u16string(1, u'\xD800') + u"a",
                                    u"b" + std::u16string(1, u'\xDC00'),
                                    u"\x7F\x80\x7FF\x800\xFFFF"};
    for (const std::u16string& text : texts)
        for (FormRule rule : rules) {
            Plaintext bysystem, bytable;
            bool madesystem = passphraseform(wide(text), 65001, rule, bysystem);
            bool madetable = tableform(wide(text), 65001, rule, bytable);
            EXPECT_EQ(hex(bysystem, madesystem), hex(bytable, madetable)) << static_cast<int>(rule);
        }
}
#endif

}  // namespace
