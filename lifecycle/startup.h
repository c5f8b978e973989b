// StartupState and the process preparation: common controls, the rich-edit library, the find
// message, the random generator, the directory for temporary copies; the two switches; and the
// small utilities used throughout the program.
#pragma once

#include <windows.h>

#include <string>

struct StartupState {
    HINSTANCE hinstance = nullptr;
    char selfpath[MAX_PATH] = {};
    UINT findmessage = 0;
    std::string tempdir;   // always ends with a backslash
    std::string editpath;  // carrier named by the edit switch; empty without it
    bool editmode = false;  // the end of the run hands back to editpath with the erase switch
};

// Written by startup and parseswitches, read everywhere else.
extern StartupState startupstate;

// The preparation steps in order; ends the process with -1 when RichEd20.DLL cannot be loaded.
void startup();
// Applies the switch table to argv[1..]; the erase switch ends the process here.
void parseswitches(int argc, char** argv);

// MessageBoxA without owner, caption "Hushpad::error", OK and exclamation icon.
void showerror(const char* text);
bool fileexists(const char* path);
// The path up to and including its last backslash; the whole path when there is none.
std::string dirpart(const std::string& path);
// prefix + base + "-XXXX." + extension, XXXX four hex digits from the pseudo-random generator.
// False, with out untouched, when the name would not fit in MAX_PATH - 1 characters.
bool tempname(const std::string& prefix, const char* base, const char* extension, std::string& out);
