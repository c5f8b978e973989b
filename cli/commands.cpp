// The tool's commands on the container: inspect, unseal, seal, re-key and strip a carrier.
#include "commands.h"

#include <cstdio>
#include <string>

#include "carrier.h"
#include "carrierfile.h"
#include "file.h"
#include "notetext.h"
#include "passphrase.h"
#include "plaintext.h"
#include "sealednote.h"
#include "system.h"

namespace {

int fail(const std::string& message, int code = exitfailed) {
    std::fprintf(stderr, "hushpad-cli: %s\n", message.c_str());
    return code;
}

const char* yesno(bool on) {
    return on ? "yes" : "no";
}

// Opens path's note for a command that needs one; false after reporting why there is none.
bool loadnote(const std::string& path, SealedNote& note, CarrierInfo& info, int& code) {
    info = inspectcarrier(path, note);
    code = exitfailed;
    switch (info.state) {
    case CarrierState::note:
        return true;
    case CarrierState::missing:
        fail(path + ": no such file");
        return false;
    case CarrierState::unreadable:
        fail(path + ": cannot be read (in use by another program, or no permission)");
        return false;
    case CarrierState::nonote:
        fail(path + ": holds no note (no trailer at the end of the file)");
        return false;
    case CarrierState::damaged:
        fail(path + ": damaged note: " + info.problem);
        return false;
    }
    return false;
}

std::string passphraseprompt(const std::string& path) {
    return "Passphrase for " + path + ": ";
}

// Asks for the passphrase of a loaded note and checks it; false after reporting.
bool unlock(const Options& options, const std::string& path, SealedNote& note, int& code) {
    PassphraseSource source(options.passphrasefd, options.codepage);
    Plaintext passphrase;
    std::string error;
    if (!source.ask(passphraseprompt(path).c_str(), passphrase, error)) {
        code = fail(error);
        return false;
    }
    note.setkey(passphrase);
    if (!note.checkkey()) {
        code = fail("invalid passphrase", exitbadpassphrase);
        return false;
    }
    return true;
}

bool setnewkey(const Options& options, SealedNote& note, int& code) {
    PassphraseSource source(options.passphrasefd, options.codepage);
    Plaintext passphrase;
    std::string error;
    if (!source.asknew("New passphrase: ", "Repeat the new passphrase: ", passphrase, error)) {
        code = fail(error);
        return false;
    }
    note.setkey(passphrase);
    return true;
}

// Writes the first programlength bytes of programsource and the note behind them as destination,
// through a temporary copy in destination's folder that is verified before it replaces it.
int savecarrier(const SealedNote& note, const std::string& programsource, uint32_t programlength,
                const std::string& permissionsfrom, const std::string& destination) {
    const std::string unchanged = pathexists(destination) ? "; " + destination + " is unchanged"
                                                           : "";
    std::string tmp = temporarybeside(destination);
    if (tmp.empty()) return fail("no free temporary file name beside " + destination + unchanged);
    if (!copyprefix(programsource.c_str(), tmp.c_str(), programlength)) {
        removefile(tmp.c_str());
        return fail("could not copy the program to " + tmp + unchanged);
    }
    copypermissions(permissionsfrom, tmp);
    switch (finishcarrier(note, tmp, destination)) {
    case CarrierWrite::ok:
        return exitok;
    case CarrierWrite::trailerfailed:
        return fail("could not write the note into " + tmp + unchanged);
    case CarrierWrite::verifyfailed:
        return fail("the note written to " + tmp + " did not read back intact" + unchanged);
    case CarrierWrite::replacefailed:
        return fail("could not replace " + destination +
                    " (in use by another program, or no permission); it is unchanged");
    }
    return exitfailed;
}

// The text to seal, from -i FILE or standard input, in the editor's form.
bool readnotetext(const Options& options, Plaintext& note, int& code) {
    Plaintext input;
    bool ok;
    if (options.input.empty()) {
        ok = readall(0, input);
    } else {
        int fd = openinput(options.input);
        if (fd < 0) {
            code = fail(options.input + ": cannot be opened");
            return false;
        }
        ok = readall(fd, input);
        closedescriptor(fd);
    }
    if (!ok) {
        code = fail("could not read the text from " +
                    (options.input.empty() ? std::string("standard input") : options.input));
        return false;
    }
    uint32_t bad = 0;
    switch (notefrominput(input, note, bad)) {
    case TextForm::ok:
        return true;
    case TextForm::empty:
        // Hushpad refuses to save an empty document as well.
        code = fail("refusing to save an empty note");
        return false;
    case TextForm::notutf8:
        code = fail("the text is not valid UTF-8 (at byte " + std::to_string(bad) + ")");
        return false;
    case TextForm::toolong:
        code = fail("the text is longer than Hushpad's editor holds (" +
                    std::to_string(editorlimit) + " characters)");
        return false;
    }
    return false;
}

}  // namespace

int runinfo(const Options& options) {
    const std::string& path = options.paths[0];
    SealedNote note;
    CarrierInfo info;
    int code;
    if (!loadnote(path, note, info, code)) return code;
    std::printf("note: yes\n"
                "trailer offset: %u\n"
                "trailer length: %u\n"
                "padded length: %u\n"
                "text length: %u\n"
                "flags: 0x%08X\n"
                "read-only: %s\n"
                "maximized: %s\n"
                "width: %u\n"
                "height: %u\n",
                info.offset, info.length, note.paddedlength(), note.textlength(), note.flags(),
                yesno(note.readonly()), yesno(note.maximized()), note.width(), note.height());
    return std::fflush(stdout) == 0 ? exitok : fail("could not write to standard output");
}

int runread(const Options& options) {
    const std::string& path = options.paths[0];
    SealedNote note;
    CarrierInfo info;
    int code;
    if (!loadnote(path, note, info, code)) return code;
    Plaintext text;
    // An empty note keeps no check value, so no passphrase could be told right or wrong; it
    // holds nothing to protect either, so its empty text is given without asking.
    if (!note.isempty()) {
        if (!unlock(options, path, note, code)) return code;
        if (!note.gettext(text)) return fail("invalid passphrase", exitbadpassphrase);
    }
    Plaintext output;
#ifdef _WIN32
    notetooutput(text, false, output);
#else
    notetooutput(text, true, output);
#endif
    if (options.output.empty())
        return writeall(1, output.data(), output.size())
                   ? exitok
                   : fail("could not write the text to standard output");
    int fd = openoutput(options.output);
    if (fd < 0) return fail(options.output + ": cannot be created");
    bool regular = regularfile(fd);
    bool ok = writeall(fd, output.data(), output.size());
    ok = closedescriptor(fd) && ok;
    if (ok) return exitok;
    // A half-written file would keep part of the clear text. A device or pipe named with -o
    // (/dev/stdout, say) is not ours to delete.
    if (regular && removefile(options.output.c_str()))
        return fail("could not write the text to " + options.output + "; it was removed");
    return fail("could not write the text to " + options.output);
}

int runwrite(const Options& options) {
    const std::string& path = options.paths[0];
    if (options.passphrasefd == 0 && options.input.empty())
        return fail("standard input cannot carry both the text and the passphrases; use -i FILE",
                    exitusage);
    SealedNote note;
    CarrierInfo info = inspectcarrier(path, note);
    std::string program;
    uint32_t programlength = 0;
    int code;
    switch (info.state) {
    case CarrierState::note:
        if (!options.program.empty())
            return fail("--program only applies to a new carrier; " + path + " already is one",
                        exitusage);
        program = path;
        programlength = info.offset;
        break;
    case CarrierState::missing: {
        program = options.program.empty() ? programfolder() + "Hushpad.exe" : options.program;
        std::string problem;
        if (!programpart(program, programlength, problem))
            return fail("no program to make " + path + " from: " + program + ": " + problem);
        break;
    }
    case CarrierState::nonote:
        // Whatever this file is, it is not a note the user could lose; it is not ours to replace.
        return fail(path + " exists and holds no note; refusing to replace it");
    default:
        loadnote(path, note, info, code);
        return code;
    }

    Plaintext text;
    if (!readnotetext(options, text, code)) return code;

    if (info.state == CarrierState::note && !note.isempty()) {
        if (!unlock(options, path, note, code)) return code;
    } else if (!setnewkey(options, note, code)) {
        return code;
    }
    note.settext(text);
    if (options.readonly) note.setreadonly(true);
    return savecarrier(note, program, programlength,
                       info.state == CarrierState::note ? path : std::string(), path);
}

int runpasswd(const Options& options) {
    const std::string& path = options.paths[0];
    SealedNote note;
    CarrierInfo info;
    int code;
    if (!loadnote(path, note, info, code)) return code;
    if (note.isempty())
        return fail(path + " holds an empty note: there is nothing to encrypt anew");
    if (!unlock(options, path, note, code)) return code;
    Plaintext text;
    if (!note.gettext(text)) return fail("invalid passphrase", exitbadpassphrase);
    if (!setnewkey(options, note, code)) return code;
    note.settext(text);
    return savecarrier(note, path, info.offset, path, path);
}

int runstrip(const Options& options) {
    const std::string& path = options.paths[0];
    const std::string& out = options.paths[1];
    SealedNote note;
    CarrierInfo info = inspectcarrier(path, note);
    int code;
    // Only the end header has to be sound: it alone says where the program ends.
    if (!info.trailer) {
        loadnote(path, note, info, code);
        return code;
    }
    std::string tmp = temporarybeside(out);
    if (tmp.empty()) return fail("no free temporary file name beside " + out);
    if (!copyprefix(path.c_str(), tmp.c_str(), info.offset)) {
        removefile(tmp.c_str());
        return fail("could not copy the program to " + tmp);
    }
    // The rename below is made durable, so the bytes it names must be on the disk first: after a
    // crash OUT would otherwise be a short or empty file in place of a good one.
    bool flushed;
    {
        file copy(tmp.c_str(), true, true);
        flushed = copy.flush();
    }
    if (!flushed) {
        removefile(tmp.c_str());
        return fail("could not write the program in " + tmp + " to the disk");
    }
    copypermissions(path, tmp);
    if (!replacefile(tmp.c_str(), out.c_str())) {
        removefile(tmp.c_str());
        return fail("could not replace " + out + " (in use by another program, or no permission)");
    }
    return exitok;
}
