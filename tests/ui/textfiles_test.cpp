// Text files in the encodings a user meets: Import reads UTF-8 (with or without a byte-order
// mark) and UTF-16 with a mark as well as the ANSI code page, and Export keeps the ANSI code
// page unless the text needs more, when the user chooses.
#include <gtest/gtest.h>

#include "uitest.h"
#include "../../ui/resource.h"

using namespace uitest;

namespace {

const char kunconvertible[] =
    "部分字元無法以 ANSI 編碼儲存。\n是: 以 UTF-8 儲存\n否: 以 ANSI 儲存 (無法轉換的字元會變成 ?)";
const char kreplace[] = "檔案已存在 - 覆蓋嗎?";
const std::string kutf8mark = "\xEF\xBB\xBF";

std::string utf16le(const std::wstring& text) {
    std::string bytes;
    for (wchar_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string utf16be(const std::wstring& text) {
    std::string bytes;
    for (wchar_t unit : text) {
        bytes += static_cast<char>(unit >> 8);
        bytes += static_cast<char>(unit & 0xFF);
    }
    return bytes;
}

std::string utf8of(const std::wstring& text) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], bytes,
                        nullptr, nullptr);
    return out;
}

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

std::wstring repeated(const std::wstring& piece, int times) {
    std::wstring out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

const std::wstring kmixed = L"café 中文 ≠ 😀\r\n第二行 許功蓋";
// Long enough to reach the editor in several chunks, so pieces fall on every boundary.
const std::wstring klong = repeated(std::wstring(L"😀行 é\r\n"), 3000);

struct ImportCase {
    const char* name;
    std::string bytes;  // the file
    std::wstring text;  // what the editor then holds
};

const ImportCase importcases[] = {
    // Wine's control itself reads a UTF-8 file after its mark even in ANSI mode; Windows' is not
    // documented to, so the program decodes it on both.
    {"Utf8WithMark", kutf8mark + utf8of(kmixed), kmixed},
    {"Utf8WithoutMark", utf8of(kmixed), kmixed},
    {"Utf16LeWithMark", "\xFF\xFE" + utf16le(kmixed), kmixed},
    {"Utf16BeWithMark", "\xFE\xFF" + utf16be(kmixed), kmixed},
    {"LongUtf8AcrossChunks", utf8of(klong), klong},
    {"LongUtf16AcrossChunks", "\xFF\xFE" + utf16le(klong), klong},
    {"MarkBeforeAscii", kutf8mark + "just ascii", L"just ascii"},
    // Code page 950 as it always was read: its double-byte characters are not UTF-8.
    {"Ansi", "第一行 line\r\n許功蓋", L"第一行 line\r\n許功蓋"},
    {"LongAnsi", repeated("許功蓋 第一行\r\n", 3000),
     repeated(std::wstring(L"許功蓋 第一行\r\n"), 3000)},
    {"Ascii", "plain\r\nascii", L"plain\r\nascii"},
};

using ImportEncodings = UiTest;
using ExportEncodings = UiTest;

}  // namespace

// Regression: UTF-8 and UTF-16 files were read as code page 950 and showed mojibake.
TEST_F(ImportEncodings, EachFileShowsItsText) {
    ASSERT_TRUE(opennote(Note{"before"}, "k"));
    for (const ImportCase& c : importcases) {
        SCOPED_TRACE(c.name);
        std::string path = folder + c.name + ".txt";
        ASSERT_TRUE(driver::writefile(path, c.bytes));
        choose(run.main, IDM_IMPORTTEXT);
        ASSERT_TRUE(answerfiledialog(run.id(), path));
        settle(run.main);
        EXPECT_TRUE(nobox(run.id()));
        // Another process reads the ANSI editor's text only in code page 950, so the text is
        // taken from the note it is saved into.
        choose(run.main, IDM_SAVE);
        settle(run.main);
        ASSERT_TRUE(nobox(run.id()));
        Note saved;
        ASSERT_TRUE(readnote(carrier, "k", saved));
        EXPECT_TRUE(utf8of(c.text) == saved.text) << saved.text.substr(0, 60);
    }
}

namespace {

struct ExportCase {
    const char* name;
    int answer;            // to the encoding question
    const char* existing;  // a file already there (replaced after the question), or null
    std::string bytes;     // the file afterwards, or "<none>"
};

const ExportCase exportcases[] = {
    {"YesWritesUtf8WithMark", IDYES, nullptr, kutf8mark + u8"café 中文\r\n第二行"},
    // No best fit: a look-alike e would pass for the character it is not.
    {"NoWritesAnsiWithQuestionMarks", IDNO, nullptr, "caf? 中文\r\n第二行"},
    {"CancelWritesNothing", IDCANCEL, nullptr, "<none>"},
    {"CancelLeavesAnExistingFile", IDCANCEL, "older", "older"},
};

class ExportEncoding : public UiTestWithParam<ExportCase> {};

}  // namespace

// Regression: é went out as a look-alike or '?' without a word.
TEST_P(ExportEncoding, UserChoosesWhenTheCodePageFallsShort) {
    const ExportCase& c = GetParam();
    std::string out = folder + "out.txt";
    if (c.existing) {
        ASSERT_TRUE(driver::writefile(out, c.existing));
    }
    // Outside the assertion, which quotes its condition in a narrow string: é has no code page
    // 950 form.
    const Note note{u8"café 中文\r\n第二行"};
    ASSERT_TRUE(opennote(note, "k"));
    choose(run.main, IDM_EXPORTTEXT);
    ASSERT_TRUE(answerfiledialog(run.id(), out));
    if (c.existing) {
        ASSERT_TRUE(expectbox(run.id(), kreplace, IDYES));
    }
    std::string seen;
    ASSERT_TRUE(expectbox(run.id(), kunconvertible, c.answer, &seen)) << utf8(seen);
    settle(run.main);
    EXPECT_TRUE(nobox(run.id()));
    std::string bytes;
    EXPECT_EQ(c.bytes, driver::readfile(out, bytes) ? bytes : "<none>");
}

INSTANTIATE_TEST_SUITE_P(Answers, ExportEncoding, testing::ValuesIn(exportcases),
                         [](const testing::TestParamInfo<ExportCase>& info) {
                             return std::string(info.param.name);
                         });

// What Export writes in UTF-8 comes back whole through Import.
TEST_F(ExportEncodings, Utf8ExportComesBackThroughImport) {
    ASSERT_TRUE(opennote(Note{utf8of(kmixed)}, "k"));
    std::string out = folder + "out.txt";

    choose(run.main, IDM_EXPORTTEXT);
    ASSERT_TRUE(answerfiledialog(run.id(), out));
    ASSERT_TRUE(expectbox(run.id(), kunconvertible, IDYES));
    settle(run.main);
    type(run.editor, "changed");
    choose(run.main, IDM_IMPORTTEXT);
    ASSERT_TRUE(expectbox(run.id(), "是否儲存修改?", IDNO));
    ASSERT_TRUE(answerfiledialog(run.id(), out));
    choose(run.main, IDM_SAVE);
    settle(run.main);
    Note saved;
    ASSERT_TRUE(readnote(carrier, "k", saved));
    EXPECT_EQ(utf8of(kmixed), saved.text);
}
