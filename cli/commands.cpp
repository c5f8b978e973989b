// The tool's commands on the container: inspect, unseal, seal, re-key, strip and upgrade a
// carrier.
#include "commands.h"

#include <cstdio>
#include <string>
#include <vector>

#include "carrier.h"
#include "diagnosis.h"
#include "fileenddata.h"
#include "notetext.h"
#include "os.h"
#include "passphrase.h"
#include "plaintext.h"
#include "programfile.h"
#include "sealednote.h"
#include "system.h"

namespace {

int fail(const std::string& message, int code = exitfailed) {
    printstderr("hushpad-cli: %s\n", message.c_str());
    return code;
}

const char* yesno(bool on) {
    return on ? "yes" : "no";
}

// readcarrier behind the tool's own first check: anything but a regular file is refused before
// the container opens it, which would wait on a FIFO. False for such a file, with kind saying
// what it is.
bool readregular(const std::string& path, SealedNote& note, CarrierInfo& info, std::string& kind) {
    if (checkregular(path, kind) == FileOpen::notregular) return false;
    info = readcarrier(path, note);
    return true;
}

// Opens path's note for a command that needs one; false after reporting why there is none.
bool loadnote(const std::string& path, SealedNote& note, CarrierInfo& info, int& code) {
    code = exitfailed;
    std::string kind;
    if (!readregular(path, note, info, kind)) {
        fail(path + ": not a regular file (" + kind + ")");
        return false;
    }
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
        fail(path + ": damaged note: " + damagetext(info, note));
        return false;
    }
    return false;
}

std::string passphraseprompt(const std::string& path) {
    return "Passphrase for " + path + ": ";
}

// Asks for the passphrase of a loaded note and checks its forms in turn, one key and one check
// each; on true the note holds the key of the form that opened it. With text, the check is the
// opening itself and text takes the note's text: one decipherment instead of a check and then an
// opening. False after reporting.
bool unlock(const Options& options, const std::string& path, SealedNote& note, int& code,
            Plaintext* text = nullptr) {
    PassphraseSource source(options.passphrasefd, options.codepage, options.codepagenamed);
    PassphraseForms forms;
    std::string error;
    if (!source.askopening(passphraseprompt(path).c_str(), forms, error)) {
        code = fail(error);
        return false;
    }
    for (int i = 0; i < forms.count(); ++i) {
        note.setkey(forms[i]);
        if (text ? note.gettext(*text) : note.checkkey()) return true;
    }
    code = fail("invalid passphrase", exitbadpassphrase);
    return false;
}

bool setnewkey(const Options& options, SealedNote& note, int& code) {
    PassphraseSource source(options.passphrasefd, options.codepage, options.codepagenamed);
    Plaintext passphrase;
    std::string error;
    if (!source.asknew("New passphrase: ", "Repeat the new passphrase: ", passphrase, error)) {
        code = fail(error);
        return false;
    }
    note.setkey(passphrase);
    return true;
}

// The words for a save's result; unchanged is what to add when destination existed.
int savereport(CarrierWrite result, const std::string& shown, const std::string& unchanged) {
    switch (result) {
    case CarrierWrite::ok:
        return exitok;
    case CarrierWrite::createfailed:
        return fail("could not create a temporary file beside " + shown + unchanged);
    case CarrierWrite::copyfailed:
        return fail("could not copy the program to a temporary file beside " + shown + unchanged);
    case CarrierWrite::trailerfailed:
        return fail("could not write the note into a temporary file beside " + shown + unchanged);
    case CarrierWrite::verifyfailed:
        return fail("the note written beside " + shown + " did not read back intact" + unchanged);
    case CarrierWrite::replacefailed:
        break;
    }
    return fail("could not replace " + shown +
                " (in use by another program, or no permission); it is unchanged");
}

// True when a save that gave result through tmp met a destination changed since before: its
// guard refused the replacement, or a step failed because another program had changed it (write
// and passwd copy the program part from the carrier itself).
bool changedmeanwhile(CarrierWrite result, const TemporaryFile& tmp, const std::string& destination,
                      const FileStamp& before) {
    return tmp.destinationchanged() ||
           (result != CarrierWrite::ok && before.valid && !stillstamped(destination, before));
}

// The words for a save that found its destination changed since it was read.
int changedreport(const std::string& shown) {
    return fail(shown + " changed after hushpad-cli read it (another program saved, replaced or " +
                "removed it); it is left as it is now, and nothing was saved");
}

// Writes the first programlength bytes of programsource and the note behind them as destination
// (its links already followed), through the container's save road with a temporary file in
// destination's folder, provided destination is still what before says. shown is destination
// as the user named it.
int writecarrier(const SealedNote& note, const std::string& programsource, uint32_t programlength,
                 const std::string& permissionsfrom, const std::string& destination,
                 const std::string& shown, const FileStamp& before) {
    const std::string unchanged =
        fileexists(destination.c_str()) ? "; " + shown + " is unchanged" : "";
    removestale(destination);
    TemporaryFile tmp(carriermode(permissionsfrom));
    tmp.guard(before);
    CarrierWrite result = savecarrier(
        note, ProgramPart::prefix(programsource.c_str(), programlength), destination, tmp);
    return changedmeanwhile(result, tmp, destination, before)
               ? changedreport(shown)
               : savereport(result, shown, unchanged);
}

// The program lines of info: what the version resource says and the digest of the bare
// program, the first length bytes of path.
bool printprogram(const std::string& path, uint32_t length) {
    ProgramFacts facts = programfacts(path, length);
    std::string digest;
    if (!programdigest(path, length, digest)) return false;
    printstdout("program: %s\n"
                "file version: %s\n"
                "product version: %s\n"
                "program length: %u\n"
                "program sha-256: %s\n",
                facts.hushpad ? "Hushpad" : "not a Hushpad program",
                facts.fileversion.empty() ? "unknown" : facts.fileversion.c_str(),
                facts.productversion.empty() ? "unknown" : facts.productversion.c_str(), length,
                digest.c_str());
    // Only for a PE image: a stand-in of other bytes has no checksum to speak of.
    if (facts.image) {
        if (!facts.complete)
            std::printf("program part: cut short (its headers or sections reach past its %u "
                        "bytes)\n",
                        length);
        std::printf("program checksum: %s\n", !facts.checksumset ? "not set"
                                              : facts.checksummatches
                                                  ? "matches"
                                                  : "does not match (the program is damaged)");
    }
    return true;
}

// Follows the links in path to the file a save must replace; false after reporting.
bool savetarget(const std::string& path, std::string& target, int& code) {
    if (resolvelinks(path, target)) return true;
    code = fail(path + ": its symbolic links loop or cannot be read");
    return false;
}

// Refuses to write output over input, which would destroy what is being read.
bool distinct(const std::string& input, const std::string& output, int& code) {
    if (!samefile(input, output)) return true;
    code = fail(output + " is the same file as " + input + "; nothing was changed");
    return false;
}

// The most bytes a text may have that the editor could still hold: four per character at most,
// and a byte-order mark. Reading stops one byte past it.
constexpr uint32_t inputlimit = notelimit * 4 + 3;

// The text to seal, from -i FILE or standard input, in the editor's form.
bool readnotetext(const Options& options, Plaintext& note, int& code) {
    Plaintext input;
    ReadAll read;
    if (options.input.empty()) {
        read = readall(0, input, inputlimit);
    } else {
        int fd;
        std::string kind;
        switch (openregular(options.input, fd, kind)) {
        case FileOpen::ok:
            break;
        case FileOpen::notregular:
            code = fail(options.input + ": not a regular file (" + kind + ")");
            return false;
        default:
            code = fail(options.input + ": cannot be opened");
            return false;
        }
        // A file's size is known: one block for it saves the copies of growing one, with room for
        // the CR of every line break in lines of eight bytes and more, so that the note is made
        // in the same block.
        bool found;
        uint64_t size, written;
        if (filestatus(options.input, found, size, written) && found) {
            uint64_t room = size < inputlimit ? size + 1 : inputlimit + 1;
            room += room / 8 + 64;
            input.reserve(static_cast<uint32_t>(room < 0xFFFFFFFFu ? room : 0xFFFFFFFFu));
        }
        read = readall(fd, input, inputlimit);
        closedescriptor(fd);
    }
    if (read == ReadAll::toolong) {
        code = fail("the text is longer than Hushpad's editor holds (" + std::to_string(notelimit) +
                    " characters)");
        return false;
    }
    if (read != ReadAll::ok) {
        code = fail("could not read the text from " +
                    (options.input.empty() ? std::string("standard input") : options.input));
        return false;
    }
    uint32_t bad = 0;
    switch (intonote(input, bad)) {
    case TextForm::ok:
        note.swap(input);
        return true;
    case TextForm::empty:
        // Hushpad refuses to save an empty document as well.
        code = fail("refusing to save an empty note");
        return false;
    case TextForm::notutf8:
        code = fail("the text is not valid UTF-8 (at byte " + std::to_string(bad) + ")");
        return false;
    case TextForm::toolong:
        code = fail("the text is longer than Hushpad's editor holds (" + std::to_string(notelimit) +
                    " characters)");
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
    if (!loadnote(path, note, info, code)) {
        // A bare program is still worth describing: its version and digest are what a user
        // checks a download against. It holds no note all the same, so the exit code stays.
        if (info.state == CarrierState::nonote) {
            printstdout("note: no\n");
            if (!printprogram(path, info.filesize))
                return fail(path + ": cannot be read", exitfailed);
            std::fflush(stdout);
        }
        return code;
    }
    printstdout("note: yes\n"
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
    if (!printprogram(path, info.offset)) return fail(path + ": cannot be read");
    return std::fflush(stdout) == 0 ? exitok : fail("could not write to standard output");
}

int runread(const Options& options) {
    const std::string& path = options.paths[0];
    SealedNote note;
    CarrierInfo info;
    int code;
    if (!loadnote(path, note, info, code)) return code;
    if (!options.output.empty() && !distinct(path, options.output, code)) return code;
    Plaintext text;
    // An empty note keeps no check value, so no passphrase could be told right or wrong; it
    // holds nothing to protect either, so its empty text is given without asking.
    if (!note.isempty() && !unlock(options, path, note, code, &text)) return code;
#ifndef _WIN32
    // In place: the text only shrinks, and a second copy of it would be one more to wipe.
    unixlinebreaks(text);
#endif
    Plaintext& output = text;
    if (options.output.empty())
        return writeall(1, output.data(), output.size())
                   ? exitok
                   : fail("could not write the text to standard output");
    // The system follows the links itself first: /dev/stdout and /dev/fd/N name a pipe through
    // a link that names no file (pipe:[N]), which no following by hand could reach.
    std::string kind;
    FileOpen named = checkregular(options.output, kind);
    if (named == FileOpen::notregular && kind == "a directory")
        return fail(options.output + ": is a directory");
    // Through links to the file they name, so that the link stays a link.
    std::string target;
    if (named != FileOpen::notregular && !savetarget(options.output, target, code)) return code;
    FileOpen existing = named == FileOpen::notregular ? named : checkregular(target, kind);
    if (existing == FileOpen::notregular && kind == "a directory")
        return fail(options.output + ": is a directory");
    if (existing == FileOpen::notregular) {
        if (target.empty()) target = options.output;
        // A device or a pipe (/dev/stdout, say) is a stream: nothing to replace, nothing to
        // delete.
        int fd = openstream(target);
        if (fd < 0) return fail(options.output + ": cannot be opened for writing");
        bool ok = writeall(fd, output.data(), output.size());
        ok = closedescriptor(fd) && ok;
        return ok ? exitok : fail("could not write the text to " + options.output);
    }
    // The text goes into a file beside the target that takes its place only when complete;
    // natively it has no name until then, so even a killed process leaves no clear text.
    removestale(target);
    TemporaryFile tmp(outputmode(target));
    if (!tmp.create(target)) return fail(options.output + ": cannot be created");
    if (tmp.write(output.data(), output.size()) && tmp.commit(target)) return exitok;
    tmp.discard();
    return fail("could not write the text to " + options.output +
                (existing == FileOpen::ok ? "; it is unchanged" : "; nothing was written"));
}

int runwrite(const Options& options) {
    const std::string& path = options.paths[0];
    if (options.passphrasefd == 0 && options.input.empty())
        return fail("standard input cannot carry both the text and the passphrases; use -i FILE",
                    exitusage);
    int code;
    std::string target;
    if (!savetarget(path, target, code)) return code;
    if (!options.input.empty() && !distinct(options.input, path, code)) return code;
    // Before the carrier is read, so that whatever changes it afterwards shows at the save.
    const FileStamp before = stampfile(target);
    SealedNote note;
    CarrierInfo info;
    std::string kind;
    if (!readregular(target, note, info, kind))
        return fail(path + ": not a regular file (" + kind + ")");
    std::string program;
    uint32_t programlength = 0;
    switch (info.state) {
    case CarrierState::note:
        if (!options.program.empty())
            return fail("--program only applies to a new carrier; " + path + " already is one",
                        exitusage);
        program = target;
        programlength = info.offset;
        break;
    case CarrierState::missing: {
        program = options.program.empty() ? programfolder() + "Hushpad.exe" : options.program;
        std::string problem;
        if (!programpart(program, programlength, problem))
            return fail("no program to make " + path + " from: " + program + ": " + problem);
        if (!wholeprogram(program, programlength, problem))
            return fail(program + ": " + problem + "; " + path + " was not made");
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
    return writecarrier(note, program, programlength,
                        info.state == CarrierState::note ? target : std::string(), target, path,
                        before);
}

int runpasswd(const Options& options) {
    const std::string& path = options.paths[0];
    SealedNote note;
    CarrierInfo info;
    int code;
    std::string target;
    if (!savetarget(path, target, code)) return code;
    const FileStamp before = stampfile(target);
    if (!loadnote(target, note, info, code)) return code;
    if (note.isempty())
        return fail(path + " holds an empty note: there is nothing to encrypt anew");
    Plaintext text;
    if (!unlock(options, path, note, code, &text)) return code;
    if (!setnewkey(options, note, code)) return code;
    note.settext(text);
    return writecarrier(note, target, info.offset, target, target, path, before);
}

int runstrip(const Options& options) {
    const std::string& path = options.paths[0];
    const std::string& out = options.paths[1];
    SealedNote note;
    CarrierInfo info;
    std::string kind;
    if (!readregular(path, note, info, kind))
        return fail(path + ": not a regular file (" + kind + ")");
    int code;
    // Only the end header has to be sound: it alone says where the program ends.
    if (!info.trailer) {
        loadnote(path, note, info, code);
        return code;
    }
    std::string target;
    if (!savetarget(out, target, code) || !distinct(path, target, code)) return code;
    // The save renames its copy onto OUT, which for a device would put a file in its place (as
    // root, /dev/full) and for a FIFO would cut off whoever reads it.
    if (checkregular(target, kind) == FileOpen::notregular)
        return fail(out + ": not a regular file (" + kind + "); nothing was written");
    removestale(target);
    TemporaryFile tmp(carriermode(path));
    switch (saveprogram(ProgramPart::prefix(path.c_str(), info.offset), target, tmp)) {
    case CarrierWrite::ok:
        return exitok;
    case CarrierWrite::createfailed:
        return fail("could not create a temporary file beside " + out);
    case CarrierWrite::copyfailed:
        return fail("could not copy the program to a temporary file beside " + out);
    case CarrierWrite::trailerfailed:
    case CarrierWrite::verifyfailed:
        return fail("could not write the program beside " + out + " to the disk");
    case CarrierWrite::replacefailed:
        break;
    }
    return fail("could not replace " + out + " (in use by another program, or no permission)");
}

int runupgrade(const Options& options) {
    const std::string& path = options.paths[0];
    int code;
    std::string target;
    if (!savetarget(path, target, code)) return code;
    const FileStamp before = stampfile(target);
    SealedNote note;
    CarrierInfo info;
    if (!loadnote(target, note, info, code)) return code;
    std::string program =
        options.program.empty() ? programfolder() + "Hushpad.exe" : options.program;
    if (samefile(program, target))
        return fail(program + " is the same file as " + path + "; nothing was changed");
    uint32_t programlength = 0;
    std::string problem;
    if (!programpart(program, programlength, problem))
        return fail("no program to move the note onto: " + program + ": " + problem + "; " + path +
                    " is unchanged");
    if (!wholeprogram(program, programlength, problem))
        return fail(program + ": " + problem + "; " + path + " is unchanged");
    ProgramFacts facts = programfacts(program, programlength);
    if (!facts.hushpad)
        return fail(program +
                    ": not a Hushpad program (its version resource does not name Hushpad); " +
                    path + " is unchanged");
    // The trailer exactly as it lies in the file, not as this version would write it: the note
    // is moved, never re-encoded, and nothing of it is deciphered.
    std::vector<unsigned char> trailer;
    try {
        FileEndData end(target, true);
        if (!end.found() || end.offset() != info.offset || !end.read(trailer))
            return fail(path + ": cannot be read (in use by another program, or no permission)");
    } catch (const FileEndData::FEDError&) {
        return fail(path + ": its end header could not be read again; it is unchanged");
    }
    removestale(target);
    TemporaryFile tmp(carriermode(target));
    tmp.guard(before);
    CarrierWrite result =
        savetrailer(trailer, ProgramPart::prefix(program.c_str(), programlength), target, tmp);
    return changedmeanwhile(result, tmp, target, before)
               ? changedreport(path)
               : savereport(result, path, "; " + path + " is unchanged");
}
