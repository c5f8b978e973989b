// Runs of the real Hushpad.exe for the lifecycle tests: a folder with a copy of the program,
// runs that end by themselves with the message boxes they showed on the way, and the prompt.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "driver.h"

namespace programs {

constexpr const char* kmainclass = "Hushpad::main";
constexpr const char* kpromptcaption = "Hushpad: 請輸入密碼";
constexpr DWORD kfailed = 0xFFFFFFFF;  // exit code -1 as the system reports it

// The bytes of the Hushpad.exe under test (read once).
const std::string& programbytes();
// A fresh folder holding a copy of the program under name; its Windows path (with a trailing
// backslash) and the copy's path in program.
std::string folderwithprogram(const std::string& folder, std::string& program,
                              const char* name = "Hushpad.exe");
// The temporary folder Hushpad uses when there is no portable marker beside it; the test runs
// as the same user, so it is this process's own.
std::string tempdir();
// Names of the files Hushpad-*.exe in folder.
std::set<std::string> copiesin(const std::string& folder);

// Starts exe (quoted for the command line) followed by one blank and arguments.
bool start(driver::Process& process, const std::string& exe, const std::string& arguments);

// What a run that ends by itself showed: every message box is read and answered with OK.
struct Ending {
    bool ended = false;
    DWORD code = 0;
    std::vector<std::string> boxes;
    bool mainwindow = false;  // a main window of the process was seen at some point
};
Ending finish(driver::Process& process, DWORD timeout = driver::kwait);
// Starts and finishes in one go.
Ending run(const std::string& exe, const std::string& arguments);

// Waits for the passphrase prompt of process (0: any), types passphrase and presses OK (or
// Cancel when cancel is true). The prompting process's id goes to owner. False when no prompt.
bool answerprompt(DWORD process, const std::string& passphrase, DWORD* owner = nullptr,
                  bool cancel = false);

// The main window of process; null when none came within the timeout.
HWND waitmain(DWORD process, DWORD timeout = driver::kwait);

}  // namespace programs

namespace programs {

// A symbolic link at link naming target (both Windows paths). Wine 8's CreateSymbolicLinkW
// reports success and makes nothing, so under Wine the link is made by the Unix ln, which Wine
// starts like a program; the Unix paths come from Wine's wine_get_unix_file_name. False when
// no link exists afterwards.
bool makesymlink(const std::string& link, const std::string& target);
// Removes path (a file, a link, or a folder and everything in it) without following links:
// under Wine, DeleteFileA of a link removes the file it names, and a dangling link cannot be
// removed at all.
bool removeunfollowed(const std::string& path);

}  // namespace programs
