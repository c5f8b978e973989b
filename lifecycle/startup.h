// StartupState and the process preparation: common controls, the rich-edit library, the find
// message, the random generator, the directory for temporary copies; and the two switches. The
// path utilities (fileexists, dirpart, tempname, freetempname) are the container's, in os.h,
// shared with the command-line tool; the error box is errorbox.h.
#pragma once

#include <windows.h>

#include <string>

#include "../container/os.h"

struct StartupState {
    HINSTANCE hinstance = nullptr;
    std::string selfpath;  // UTF-8, as every path (os.h)
    UINT findmessage = 0;
    std::string tempdir;    // always ends with a backslash
    std::string editpath;   // carrier named by the edit switch; empty without it
    bool editmode = false;  // the end of the run hands back to editpath with the erase switch
};

// Written by startup and parseswitches, read everywhere else.
extern StartupState startupstate;

// The preparation steps in order; ends the process with -1 when RichEd20.DLL cannot be loaded.
// Portable mode: a file or folder "Hushpad.portable" beside the program puts tempdir there.
void startup();

// Applies the switch table to argv[1..] (the command line as UTF-16, each argument taken in
// UTF-8), in order; arguments that do not begin with a switch
// name (compared without case) are ignored. "-edit:<path>" sets editpath and editmode (the last
// one given wins). A switch without a colon shows "格式不正確的指令行參數!" and ends the process
// with -1. "-erase:<path>" ends the process here: with 0 once the file is deleted (retried 30
// times 100 ms apart while it is in use, then "清除暫存檔案錯誤!" and -1), and with -1 and no
// message when the file is missing or is not a temporary copy this program makes: a readable
// file, not a link or other reparse point, whose name after the last backslash that starts a
// character is Hushpad-XXXX.exe (four hex digits; ASCII letters in either case, every other byte
// exact), directly inside tempdir (folders compared in UTF-16, ordinal, ignoring case), that
// carries no trailer. The checks are made on the open file, which is deleted through the same
// handle; the hand-back's erase is this same switch.
void parseswitches(int argc, wchar_t** argv);

// Deletes full at once when the erase switch would take it (a temporary copy in tempdir, checked
// on the open file); false when it is not one, or is running or held.
bool eraseidlecopy(const std::string& full);
