// hushpad-cli's entry point: reads the command line and runs one command.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "aes.h"
#include "commands.h"
#include "options.h"
#include "os.h"
#include "system.h"
#include "version.h"

namespace {

// The first path Windows could not name, or null.
const std::string* overlongpath(const Options& options) {
    // The returned pointer aims into options, so it holds only while options is alive and
    // unchanged. When several paths are too long, the order of the checks decides which one is
    // named: the command's own paths first, then input, output and program.
    for (const std::string& path : options.paths)
        if (pathtoolong(path)) return &path;
    for (const std::string* path : {&options.input, &options.output, &options.program})
        if (pathtoolong(*path)) return path;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    preparestreams();
    Options options;
    std::string error;
    std::vector<std::string> arguments;
    if (!commandarguments(argc, argv, arguments)) {
        printstderr("hushpad-cli: an argument holds a character that is not valid Unicode\n");
        return exitusage;
    }
    // parseoptions wants an argv of its own, so this one points into the strings of arguments,
    // which must not change or move from here on. The closing null is not counted in the size
    // passed.
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(&argument[0]);
    pointers.push_back(nullptr);
    // With --help, parseoptions returns true even for an unknown command but leaves error set, so
    // 'foo --help' also ends here with exit code 64.
    if (!parseoptions(static_cast<int>(arguments.size()), pointers.data(), options, error) ||
        (options.help && !error.empty())) {
        printstderr("hushpad-cli: %s\nTry 'hushpad-cli%s%s --help'.\n", error.c_str(),
                    options.command == Command::none ? "" : " ", commandname(options.command));
        return exitusage;
    }
    // Tested before version, so giving both options prints the help.
    if (options.help) {
        printstdout("%s", helptext(options.command));
        return exitok;
    }
    if (options.version) {
        printstdout("hushpad-cli %s\n", HUSHPAD_VERSION);
        return exitok;
    }
    if (const std::string* path = overlongpath(options)) {
        printstderr("hushpad-cli: %s: the path is longer than Windows can name (%u UTF-16 units at "
                    "most)\n",
                    path->c_str(), static_cast<unsigned>(pathlimit - 1));
        return exitfailed;
    }
    aesbuildtables();
    try {
        switch (options.command) {
        case Command::info:
            return runinfo(options);
        case Command::read:
            return runread(options);
        case Command::write:
            return runwrite(options);
        case Command::passwd:
            return runpasswd(options);
        case Command::strip:
            return runstrip(options);
        case Command::upgrade:
            return runupgrade(options);
        // parseoptions returns true without a command only for --help or --version, and both have
        // returned by now.
        case Command::none:
            break;
        }
    } catch (const std::bad_alloc&) {
        // Every buffer that held clear text has been wiped on the way out.
        printstderr("hushpad-cli: out of memory\n");
        return exitfailed;
    }
    return exitusage;
}
