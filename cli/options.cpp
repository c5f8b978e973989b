// The tool's command line and help texts.
#include "options.h"

#include <cstdlib>
#include <cstring>

namespace {

// Single bits, so that one unsigned can hold the set a command accepts and a plain & tests for
// membership. A further kind of option needs the next free bit, 32.
enum Allowed : unsigned {
    takesinput = 1,
    takesoutput = 2,
    takesprogram = 4,
    takesreadonly = 8,
    takespassphrase = 16,  // --passphrase-fd and --codepage
};

const char overview[] =
    "Usage: hushpad-cli COMMAND ARGUMENTS...\n"
    "Works on Hushpad carriers: copies of Hushpad.exe that keep an encrypted note behind their\n"
    "last byte.\n"
    "\n"
    "Commands:\n"
    "  info CARRIER                  show the note's trailer and the program's version and\n"
    "                                SHA-256 (no passphrase needed)\n"
    "  read CARRIER [-o FILE]        decrypt the note to standard output or FILE\n"
    "  write CARRIER [-i FILE]       encrypt a UTF-8 text into CARRIER\n"
    "  passwd CARRIER                change the passphrase\n"
    "  strip CARRIER OUT             write the bare program, without the note, to OUT\n"
    "  upgrade CARRIER [--program EXE]\n"
    "                                move the note, unchanged, onto another Hushpad program\n"
    "\n"
    "hushpad-cli COMMAND --help shows a command's options; hushpad-cli --version its version.\n"
    "Exit codes: 0 done, 1 failed (nothing changed), 2 invalid passphrase, 64 usage error.\n";

// Appended to the help of read, write and passwd, the commands whose table row has
// takespassphrase. A command that gains or loses that bit needs its help text changed to match.
const char passphrasehelp[] =
    "  --passphrase-fd N   read passphrases from descriptor N, one UTF-8 line per question,\n"
    "                      instead of asking the terminal\n"
    "  --codepage N        ANSI code page of the Windows that opens the carrier (default 950,\n"
    "                      Traditional Chinese); Hushpad derives the key from the passphrase in\n"
    "                      that code page, so a new passphrase it cannot hold is refused.\n"
    "                      Without it, a passphrase that does not open the note in 950 is\n"
    "                      also tried in its exact forms in 936, 932, 949 and 1252\n";

std::string infohelp = std::string(
    "Usage: hushpad-cli info CARRIER\n"
    "Shows whether CARRIER holds a note and what its trailer records: where the note starts,\n"
    "its lengths, the read-only and maximized flags and the saved window size. Then the program\n"
    "in front of the note: whether its version resource names Hushpad, its file and product\n"
    "version, its length and the SHA-256 of its bytes (for a file without a note, the whole\n"
    "file), to compare with the published one. Asks for no passphrase. Exits 1 when there is\n"
    "no note (the program lines are still shown) or the trailer is damaged.\n");

// The first literal is wrapped in std::string because two character arrays cannot be joined with
// +.
std::string readhelp =
    std::string(
        "Usage: hushpad-cli read CARRIER [-o FILE] [--passphrase-fd N] [--codepage N]\n"
        "Asks for the passphrase and writes the note's text as UTF-8 to standard output, or to "
        "FILE.\n"
        "On Windows line breaks stay CR LF as Hushpad keeps them; elsewhere they become LF.\n"
        "An invalid passphrase writes nothing and exits 2.\n"
        "  -o, --output FILE   write the text to FILE (created or replaced)\n") +
    passphrasehelp;

std::string writehelp =
    std::string(
        "Usage: hushpad-cli write CARRIER [-i FILE] [--program EXE] [--readonly]\n"
        "                         [--passphrase-fd N] [--codepage N]\n"
        "Encrypts a UTF-8 text (standard input, or FILE) into CARRIER; line breaks are stored as\n"
        "CR LF, as Hushpad's editor keeps them. An existing carrier keeps its passphrase (asked "
        "and\n"
        "checked first), its flags and its window size. A new carrier is made from the bare "
        "program\n"
        "and asks for a new passphrase twice. CARRIER is replaced in one step by a verified copy:\n"
        "on any failure it stays as it was.\n"
        "  -i, --input FILE    read the text from FILE instead of standard input\n"
        "  --program EXE       make a new carrier from EXE (default: the Hushpad.exe beside\n"
        "                      hushpad-cli); a carrier given here is used without its note\n"
        "  --readonly          mark the note read-only: Hushpad opens it without editing\n") +
    passphrasehelp;

std::string passwdhelp =
    std::string(
        "Usage: hushpad-cli passwd CARRIER [--passphrase-fd N] [--codepage N]\n"
        "Asks for the current passphrase once and the new one twice, and re-encrypts the note.\n"
        "CARRIER is replaced in one step by a verified copy: on any failure it stays as it "
        "was.\n") +
    passphrasehelp;

std::string striphelp = std::string(
    "Usage: hushpad-cli strip CARRIER OUT\n"
    "Writes the bare program inside CARRIER, without its note, to OUT (created or replaced).\n");

std::string upgradehelp = std::string(
    "Usage: hushpad-cli upgrade CARRIER [--program EXE]\n"
    "Moves the note of CARRIER onto another version of Hushpad: CARRIER becomes the program EXE\n"
    "with the same encrypted note behind it, byte for byte, so it opens with the same\n"
    "passphrase. Asks for no passphrase and decrypts nothing. EXE must be a whole Hushpad\n"
    "program (its headers and sections all within the file, its version resource naming\n"
    "Hushpad); a carrier given as EXE is used without its note. CARRIER is replaced in one step\n"
    "by a verified copy: on any failure it stays as it was.\n"
    "  --program EXE       the program to move the note onto (default: the Hushpad.exe beside\n"
    "                      hushpad-cli)\n");

// One row per command. parseoptions finds its row by name and checks the command line against it;
// commandname and helptext find theirs by the enum value.
struct CommandEntry {
    const char* name;
    Command command;
    // The exact number of paths, neither a minimum nor a maximum.
    size_t paths;
    // Allowed bits joined with |. With 0 the command takes no option besides --help and --version.
    unsigned allowed;
    const std::string* help;
};

// Names and enum values must each be unique here, while the order of the rows does not matter.
// Command::none has no row, which is why commandname falls back to an empty name and helptext to
// the overview.
const CommandEntry commands[] = {
    {"info", Command::info, 1, 0, &infohelp},
    {"read", Command::read, 1, takesoutput | takespassphrase, &readhelp},
    {"write", Command::write, 1, takesinput | takesprogram | takesreadonly | takespassphrase,
     &writehelp},
    {"passwd", Command::passwd, 1, takespassphrase, &passwdhelp},
    {"strip", Command::strip, 2, 0, &striphelp},
    {"upgrade", Command::upgrade, 1, takesprogram, &upgradehelp},
};

// Accepts text only if strtol consumes it to the end, so '12x' fails at the x. Empty text is
// refused first, since strtol would give 0 for it with nothing left over. A number too big for
// long comes back clamped to the type's limit and then fails the range check. value is written
// even when the result is false, so callers use it only on true.
bool parsenumber(const char* text, long low, long high, long& value) {
    if (*text == 0) return false;
    char* end;
    value = std::strtol(text, &end, 10);
    return *end == 0 && value >= low && value <= high;
}

}  // namespace

// Works in two passes: the first takes out --help and --version wherever they stand, the second
// reads what is left in words as the command followed by its paths and options. Fields of options
// set before an error stay set; main relies on this to name the command in its hint.
bool parseoptions(int argc, char** argv, Options& options, std::string& error) {
    const CommandEntry* entry = nullptr;
    bool onlypaths = false;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!onlypaths && (arg == "--help" || arg == "-h"))
            options.help = true;
        else if (!onlypaths && arg == "--version")
            options.version = true;
        else
            words.push_back(arg);
    }
    // Returns before the command is looked up, so '--version' works with no command and whatever
    // else is on the line goes unchecked.
    if (options.version && !options.help) return true;

    size_t at = 0;
    if (at < words.size()) {
        // The command has to be the first word left: '--readonly write x' is refused with
        // '--readonly' as the unknown command.
        for (const CommandEntry& e : commands)
            if (words[at] == e.name) entry = &e;
        if (!entry) {
            error = "unknown command '" + words[at] + "'";
            // True under --help although error is set. The caller has to look at error as well to
            // tell this from a good command line.
            return options.help;
        }
        options.command = entry->command;
        ++at;
    }
    // Leaves before paths and options are checked, so 'read --help' needs no CARRIER. Without a
    // command, options.command stays none and the overview is shown.
    if (options.help) return true;
    if (!entry) {
        error = "no command given";
        return false;
    }

    for (; at < words.size(); ++at) {
        const std::string& arg = words[at];
        // A lone '-' and an empty argument count as paths, not options. After '--' every word
        // does, so 'strip -- -a -b' yields the paths '-a' and '-b'; a second '--' is then a path
        // too.
        if (onlypaths || arg.empty() || arg[0] != '-' || arg == "-") {
            options.paths.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlypaths = true;
            continue;
        }
        // The options that take a value. shortname is null where there is no short form, and must
        // be tested before the comparison because a std::string cannot be compared with a null
        // pointer.
        struct Valued {
            const char* shortname;
            const char* longname;
            unsigned allowed;
        };
        static const Valued valued[] = {
            {"-i", "--input", takesinput},
            {"-o", "--output", takesoutput},
            {nullptr, "--program", takesprogram},
            {nullptr, "--passphrase-fd", takespassphrase},
            {nullptr, "--codepage", takespassphrase},
        };
        const Valued* option = nullptr;
        for (const Valued& v : valued)
            if ((v.shortname && arg == v.shortname) || arg == v.longname) option = &v;
        // Handled apart from the table since it has no value: going through the code below would
        // swallow the next word.
        if (arg == "--readonly") {
            if (!(entry->allowed & takesreadonly)) {
                error = "'" + arg + "' does not apply to " + entry->name;
                return false;
            }
            options.readonly = true;
            continue;
        }
        if (!option) {
            error = "unknown option '" + arg + "'";
            return false;
        }
        // For example, read allows 2 | 16 = 18. '--input' carries 1, and 18 & 1 is 0, so it is
        // refused; '--codepage' carries 16 and passes.
        if (!(entry->allowed & option->allowed)) {
            error = "'" + arg + "' does not apply to " + entry->name;
            return false;
        }
        if (at + 1 >= words.size()) {
            error = "'" + arg + "' needs a value";
            return false;
        }
        // The next word is taken as the value whatever it looks like, even with a leading dash. An
        // option given twice keeps the last value.
        const std::string& value = words[++at];
        // The long name stands for both spellings, so '-i' and '--input' reach the same branch.
        std::string name = option->longname;
        long number;
        if (name == "--input")
            options.input = value;
        else if (name == "--output")
            options.output = value;
        else if (name == "--program")
            options.program = value;
        else if (name == "--passphrase-fd") {
            // Negative numbers are refused, which keeps -1 free to mean the terminal. The upper
            // bound, 1048576, fits an int, so the cast loses nothing.
            if (!parsenumber(value.c_str(), 0, 1 << 20, number)) {
                error = "--passphrase-fd needs a descriptor number, not '" + value + "'";
                return false;
            }
            options.passphrasefd = static_cast<int>(number);
        } else {
            // This branch serves '--codepage' as the one name left over. Another entry in valued
            // needs its own branch before it, or its value would be read as a code page.
            if (!parsenumber(value.c_str(), 1, 65535, number)) {
                error = "--codepage needs a code page number, not '" + value + "'";
                return false;
            }
            options.codepage = static_cast<unsigned>(number);
            // Tells '--codepage 950' from the default of 950, which the number alone cannot do.
            options.codepagenamed = true;
        }
    }
    // Counted only after the loop, because options may stand between and behind the paths. The
    // message knows just two cases, one path or two.
    if (options.paths.size() != entry->paths) {
        error = std::string(entry->name) + " takes " +
                (entry->paths == 1 ? "one path (CARRIER)" : "two paths (CARRIER OUT)");
        return false;
    }
    return true;
}

const char* commandname(Command command) {
    for (const CommandEntry& e : commands)
        if (e.command == command) return e.name;
    return "";
}

// The pointer belongs to a string that lives as long as the program, so the caller must not free
// it.
const char* helptext(Command command) {
    for (const CommandEntry& e : commands)
        if (e.command == command) return e.help->c_str();
    return overview;
}
