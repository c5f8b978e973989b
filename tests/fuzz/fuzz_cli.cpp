// libFuzzer target: arbitrary bytes through hushpad-cli's parsers. As a command line (words split
// at zero bytes) through the option parser, as a text through the note-text decoding both ways,
// as a passphrase source through the line reader, as a typed passphrase through the code-page
// conversion, and as a program file through the version-resource reader. Besides the sanitizers' findings it stops on any broken promise of those layers.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "notetext.h"
#include "options.h"
#include "plaintext.h"
#include "programfile.h"
#include "system.h"

namespace {

void require(bool promise) {
    if (!promise) std::abort();
}

Plaintext plain(const uint8_t* data, size_t size) {
    Plaintext p;
    if (size > 0) p.append(data, static_cast<uint32_t>(size));
    return p;
}

void commandline(const uint8_t* data, size_t size) {
    std::vector<std::string> words = {"hushpad-cli"};
    std::string word;
    for (size_t i = 0; i < size && words.size() < 24; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (!word.empty()) words.push_back(word);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    Options options;
    std::string error;
    bool ok = parseoptions(static_cast<int>(words.size()), argv.data(), options, error);
    require(helptext(options.command) != nullptr);
    if (!ok) {
        require(!error.empty());
        return;
    }
    if (options.help || options.version) return;
    require(options.command != Command::none);
    size_t paths = options.command == Command::strip ? 2 : 1;
    require(options.paths.size() == paths);
    require(options.codepage >= 1 && options.codepage <= 65535);
    require(options.passphrasefd >= -1 && options.passphrasefd <= (1 << 20));
    require(options.output.empty() || options.command == Command::read);
    require(options.input.empty() || options.command == Command::write);
}

bool marked(const Plaintext& text) {
    return text.size() >= 3 && text.data()[0] == 0xEF && text.data()[1] == 0xBB &&
           text.data()[2] == 0xBF;
}

// A stored note: UTF-8, every line break CR LF, within the editor's limit.
bool editorform(const Plaintext& note) {
    const unsigned char* text = note.data();
    uint32_t size = note.size();
    uint64_t characters = 0;
    for (uint32_t at = 0, codepoint; at < size;) {
        uint32_t start = at;
        if (!nextcodepoint(text, size, at, codepoint)) return false;
        if (codepoint == '\r' && (at >= size || text[at] != '\n')) return false;
        if (codepoint == '\n' && (start == 0 || text[start - 1] != '\r')) return false;
        if (codepoint != '\n') characters += codepoint >= 0x10000 ? 2 : 1;
    }
    return characters <= notelimit;
}

void notetext(const uint8_t* data, size_t size) {
    Plaintext input = plain(data, size);
    Plaintext note;
    note.append("kept", 4);
    uint32_t bad = 0xFFFFFFFFu;
    TextForm form = notefrominput(input, note, bad);
    if (form != TextForm::ok) {
        require(note.size() == 4);  // left as it was
        if (form == TextForm::notutf8) require(bad < size);
        return;
    }
    require(note.size() > 0 && editorform(note));
    // Made within the input's own block, or in a new one when it has no room, the note is the
    // same.
    for (uint32_t room : {0u, size > 16 ? static_cast<uint32_t>(size) / 2 : 0u}) {
        Plaintext inplace(static_cast<uint32_t>(size) + room);
        inplace.append(input.data(), input.size());
        require(intonote(inplace, bad) == TextForm::ok);
        require(Plaintext::equals(inplace, note));
    }
    // A second mark is text, which a second import would take for the mark.
    if (marked(note)) return;
    // Stored once, the text is stored the same again; given out and read back, it is unchanged.
    Plaintext again;
    require(notefrominput(note, again, bad) == TextForm::ok);
    require(Plaintext::equals(again, note));
    for (bool unixlines : {false, true}) {
        Plaintext out, back;
        notetooutput(note, unixlines, out);
        if (unixlines) {
            Plaintext inplace(note);
            unixlinebreaks(inplace);
            require(Plaintext::equals(inplace, out));
        }
        require(notefrominput(out, back, bad) == TextForm::ok);
        require(Plaintext::equals(back, note));
    }
}

const std::string& scratch() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/fuzz_cli-" + std::to_string(getpid()) +
               ".txt";
    }();
    return path;
}

void passphraselines(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(scratch().c_str(), "wb");
    require(f != nullptr);
    require(size == 0 || std::fwrite(data, 1, size, f) == size);
    require(std::fclose(f) == 0);
    int fd = ::open(scratch().c_str(), O_RDONLY | O_CLOEXEC);
    require(fd >= 0);
    // Each line comes back without its LF and one CR before it, in order, and nothing else, up to
    // the first longer than passphraselimit.
    size_t at = 0;
    for (;;) {
        Plaintext line;
        LineRead read = readline(fd, line);
        require(read != LineRead::failed);
        if (read == LineRead::end) break;
        size_t end = at;
        while (end < size && data[end] != '\n')
            ++end;
        size_t length = end - at;
        if (length > 0 && data[at + length - 1] == '\r') --length;
        // A line beyond the limit is refused, with nothing of it kept; reading stops there.
        if (read == LineRead::toolong) {
            require(length > passphraselimit && line.size() == 0);
            at = size;
            break;
        }
        require(line.size() == length);
        require(length == 0 || std::memcmp(line.data(), data + at, length) == 0);
        at = end < size ? end + 1 : end;
    }
    require(at == size);
    ::close(fd);
    std::remove(scratch().c_str());
}

void conversion(const uint8_t* data, size_t size) {
    Plaintext typed = plain(data, size < 256 ? size : 256);
    for (unsigned codepage : {950u, 1252u}) {
        Plaintext exact, lenient;
        Conversion strict = tocodepage(typed, codepage, true, exact);
        Conversion loose = tocodepage(typed, codepage, false, lenient);
        if (strict == Conversion::ok) {
            require(loose == Conversion::ok && Plaintext::equals(exact, lenient));
        }
        for (const Plaintext* out : {&exact, &lenient})
            require(out->size() == 0 || out->data()[out->size() - 1] == 0);
        if (loose != Conversion::ok) require(lenient.size() == 0);
        if (strict != Conversion::ok) require(exact.size() == 0);
    }
}

// Any file, and any length of it, may be handed over as a program: a PE image that lies about
// its sections or resources gives no facts, and the reader stays within the bytes it is given.
void programfile(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(scratch().c_str(), "wb");
    require(f != nullptr);
    require(size == 0 || std::fwrite(data, 1, size, f) == size);
    require(std::fclose(f) == 0);
    for (uint32_t length : {static_cast<uint32_t>(size), static_cast<uint32_t>(size / 2)}) {
        ProgramFacts facts = programfacts(scratch(), length);
        if (!facts.hushpad) require(facts.fileversion.size() <= 65536);
    }
    std::remove(scratch().c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return -1;
    commandline(data, size);
    notetext(data, size);
    passphraselines(data, size);
    conversion(data, size);
    programfile(data, size);
    return 0;
}
