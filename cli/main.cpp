// hushpad-cli's entry point: reads the command line and runs one command.
#include <cstdio>
#include <new>
#include <string>

#include "aes.h"
#include "commands.h"
#include "options.h"
#include "system.h"
#include "version.h"

int main(int argc, char** argv) {
    preparestreams();
    Options options;
    std::string error;
    if (!parseoptions(argc, argv, options, error) || (options.help && !error.empty())) {
        std::fprintf(stderr, "hushpad-cli: %s\nTry 'hushpad-cli%s%s --help'.\n", error.c_str(),
                     options.command == Command::none ? "" : " ", commandname(options.command));
        return exitusage;
    }
    if (options.help) {
        std::fputs(helptext(options.command), stdout);
        return exitok;
    }
    if (options.version) {
        std::printf("hushpad-cli %s\n", HUSHPAD_VERSION);
        return exitok;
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
        case Command::none:
            break;
        }
    } catch (const std::bad_alloc&) {
        // Every buffer that held clear text has been wiped on the way out.
        std::fputs("hushpad-cli: out of memory\n", stderr);
        return exitfailed;
    }
    return exitusage;
}
