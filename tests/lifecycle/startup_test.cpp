// The names start-up hands out for temporary files: exactly the documented form, and never a name
// cut to fit a buffer, since a cut name would be another file.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "startup.h"

namespace {

bool hexdigits(const std::string& text) {
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)) ||
            std::islower(static_cast<unsigned char>(c)))
            return false;
    return text.size() == 4;
}

TEST(TemporaryNames, HavePrefixBaseFourUpperHexDigitsAndExtension) {
    for (int i = 0; i < 200; ++i) {
        std::string name;
        ASSERT_TRUE(tempname("C:\\some dir\\", "Hushpad", "tmp", name));
        ASSERT_EQ(name.size(), std::string("C:\\some dir\\Hushpad-0000.tmp").size()) << name;
        EXPECT_EQ(name.compare(0, 20, "C:\\some dir\\Hushpad-"), 0) << name;
        EXPECT_TRUE(hexdigits(name.substr(20, 4))) << name;
        EXPECT_LE(name[20], '7') << "the generator stops at 7FFF: " << name;
        EXPECT_EQ(name.substr(24), ".tmp");
    }
}

TEST(TemporaryNames, FitInMaxPathOrAreRefused) {
    // "Hushpad-XXXX.exe" is 16 characters, so a prefix of 243 gives the longest name that fits.
    static const struct {
        size_t prefix;
        bool fits;
    } cases[] = {{242, true}, {243, true}, {244, false}, {400, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        std::string prefix = std::string(c.prefix - 1, 'p') + "\\";
        std::string name = "untouched";
        EXPECT_EQ(tempname(prefix, "Hushpad", "exe", name), c.fits);
        if (c.fits) {
            EXPECT_EQ(name.size(), c.prefix + 16);
            EXPECT_EQ(name.compare(0, prefix.size(), prefix), 0);
        } else {
            EXPECT_EQ(name, "untouched");
        }
    }
}

TEST(DirectoryPart, KeepsTheLastBackslashOrTheWholePath) {
    static const struct {
        const char* path;
        const char* directory;
    } cases[] = {
        {"C:\\notes\\my note.exe", "C:\\notes\\"},
        {"C:\\notes\\", "C:\\notes\\"},
        {"note.exe", "note.exe"},
        // Regression: the trail byte of 功 (A5 5C in code page 950) was taken for a backslash.
        // Paths are UTF-8 now, where no byte of such a character can be one.
        {u8"C:\\功課\\功.exe", u8"C:\\功課\\"},
        {u8"功.exe", u8"功.exe"},
        {u8"C:\\资料\\한국어\\😀.exe", u8"C:\\资料\\한국어\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(dirpart(c.path), c.directory);
    }
}

}  // namespace
