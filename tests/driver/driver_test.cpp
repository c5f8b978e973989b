// The driver's own promises that every other wine test leans on: boxes are found and answered,
// text crosses in CP950 bytes, exit codes arrive whole, paths map onto Wine's Z: drive.
#include "driver.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(DriverPaths, LinuxPathsMapOntoDriveZ) {
    EXPECT_EQ(driver::windowspath("/srv/a b/c.exe"), "Z:\\srv\\a b\\c.exe");
    EXPECT_EQ(driver::windowspath("C:/x"), "C:\\x");
}

TEST(DriverBoxes, ReadsAndAnswersAMessageBoxOfAnotherThread) {
    // Literals are CP950 here; the driver must hand the bytes back untouched.
    const std::string message = "無效密碼!";
    int pressed = 0;
    std::thread owner(
        [&] { pressed = MessageBoxA(nullptr, message.c_str(), "driver", MB_OKCANCEL); });
    std::string seen;
    bool answered = driver::answermessagebox(GetCurrentProcessId(), seen, IDCANCEL);
    if (!answered) {
        if (HWND box = driver::waitmessagebox(GetCurrentProcessId(), 0)) driver::close(box);
    }
    owner.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(seen, message);
    EXPECT_EQ(pressed, IDCANCEL);
}

TEST(DriverProcesses, ExitCodesArriveInFull) {
    // cmd's exit takes a signed number; -1 must come back as all 32 bits set, not as 255.
    static const struct {
        const char* argument;
        DWORD code;
    } cases[] = {{"0", 0}, {"7", 7}, {"-1", 0xFFFFFFFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(driver::runandwait(std::string("cmd.exe /c exit ") + c.argument), c.code);
    }
}

TEST(DriverFolders, FreshFolderIsEmptyEachTime) {
    std::string folder = driver::freshfolder("driver");
    ASSERT_FALSE(folder.empty()) << "HUSHPAD_BUILD must name the build folder";
    ASSERT_TRUE(driver::writefile(folder + "left.txt", "x"));
    SetFileAttributesA((folder + "left.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    folder = driver::freshfolder("driver");
    EXPECT_EQ(driver::countfiles(folder, "*.txt"), 0);
}

}  // namespace
