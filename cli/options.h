// The tool's command line: one command, its paths and its options, checked against what each
// command accepts; and the help texts.
#pragma once

#include <string>
#include <vector>

enum class Command { none, info, read, write, passwd, strip, upgrade };

struct Options {
    Command command = Command::none;
    std::vector<std::string> paths;  // CARRIER, and OUT for strip
    std::string input;               // write -i; empty: standard input
    std::string output;              // read -o; empty: standard output
    std::string program;             // write, upgrade --program; empty: the Hushpad.exe beside
                                     // the tool
    bool readonly = false;
    bool help = false;
    bool version = false;
    int passphrasefd = -1;  // -1: ask the terminal
    unsigned codepage = 950;
    bool codepagenamed = false;  // --codepage given: only that code page opens a note
};

// Exit codes of the tool.
enum ExitCode { exitok = 0, exitfailed = 1, exitbadpassphrase = 2, exitusage = 64 };

// Fills options from argv. False with error set for an unknown command or option, an option the
// command does not take, a missing value or the wrong number of paths. --help and --version are
// accepted anywhere and leave the rest unchecked.
bool parseoptions(int argc, char** argv, Options& options, std::string& error);

// The command's name as typed; empty for Command::none.
const char* commandname(Command command);
// The help of one command, or the overview for Command::none.
const char* helptext(Command command);
