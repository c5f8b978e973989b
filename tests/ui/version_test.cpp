// The version a user sees is the build's: the title, the About box, the version resource and the
// manifest all come from the project's one version (made by CMake), never from a literal of their
// own.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "uitest.h"
#include "version.h"
#include "../../ui/resource.h"

using namespace uitest;

namespace {

// The version resource's string of program, as Windows reads it for a file's properties.
std::string resourceversion(const std::string& program, const char* key) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(program.c_str(), &ignored);
    std::string block(size, '\0');
    if (!size || !GetFileVersionInfoA(program.c_str(), 0, size, &block[0])) return "";
    char* value = nullptr;
    UINT length = 0;
    std::string path = std::string("\\StringFileInfo\\040404B0\\") + key;
    if (!VerQueryValueA(&block[0], path.c_str(), reinterpret_cast<void**>(&value), &length))
        return "";
    return std::string(value);
}

// The version attribute of the manifest's own assemblyIdentity inside program.
std::string manifestversion(const std::string& program) {
    HMODULE module = LoadLibraryExA(program.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return "";
    std::string manifest;
    if (HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)))
        manifest.assign(static_cast<const char*>(LockResource(LoadResource(module, found))),
                        SizeofResource(module, found));
    FreeLibrary(module);
    size_t at = manifest.find("<assemblyIdentity ");
    size_t end = manifest.find("/>", at);
    size_t version = manifest.find(" version=\"", at);
    if (at == std::string::npos || version == std::string::npos || version > end) return "";
    version += 10;
    return manifest.substr(version, manifest.find('"', version) - version);
}

using Version = UiTest;

TEST_F(Version, TitleAboutAndResourceShowTheBuildsVersion) {
    ASSERT_TRUE(startnew());
    EXPECT_TRUE(waittitle(run.main, "Hushpad version " HUSHPAD_VERSION ": <新文件>"));
    choose(run.main, IDM_ABOUT);
    HWND about = driver::waitdialog("Hushpad::關於", run.id());
    ASSERT_TRUE(about);
    EXPECT_EQ("Hushpad " HUSHPAD_VERSION, driver::itemtext(about, IDC_ABOUTVERSION));
    driver::click(about, IDC_ABOUTOK);
    EXPECT_TRUE(driver::waitgone(about));
    EXPECT_EQ(HUSHPAD_VERSION, resourceversion(exe, "FileVersion"));
    EXPECT_EQ(HUSHPAD_VERSION, resourceversion(exe, "ProductVersion"));
    EXPECT_EQ(std::to_string(HUSHPAD_VERSION_MAJOR) + "." + std::to_string(HUSHPAD_VERSION_MINOR) +
                  ".0.0",
              manifestversion(exe));
}

// readme.txt is written by hand: its first line must name the same version.
TEST(ReadMe, FirstLineNamesTheBuildsVersion) {
    std::string readme;
    ASSERT_TRUE(driver::readfile(
        driver::windowspath(driver::env("HUSHPAD_SOURCE")) + "\\readme.txt", readme));
    std::string first = readme.substr(0, readme.find('\r'));
    EXPECT_NE(first.find(u8"版本 " HUSHPAD_VERSION), std::string::npos) << first;
}

}  // namespace
