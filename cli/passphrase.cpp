// Asking for passphrases from the terminal or a descriptor.
#include "passphrase.h"

#include "system.h"

bool PassphraseSource::ask(const char* prompt, Plaintext& out, std::string& error) {
    Plaintext line;
    if (fd < 0) {
        switch (askterminal(prompt, line)) {
        case TerminalRead::ok:
            break;
        case TerminalRead::noterminal:
            error = "no terminal to ask for the passphrase (use --passphrase-fd N in scripts)";
            return false;
        case TerminalRead::failed:
            error = "could not read the passphrase from the terminal";
            return false;
        }
    } else {
        switch (readline(fd, line)) {
        case LineRead::line:
            break;
        case LineRead::end:
            error = "descriptor " + std::to_string(fd) + " ended before the passphrase";
            return false;
        case LineRead::failed:
            error = "could not read the passphrase from descriptor " + std::to_string(fd);
            return false;
        }
    }
    switch (tocodepage(line, codepage, out)) {
    case Conversion::ok:
        return true;
    case Conversion::notutf8:
        error = "the passphrase is not valid UTF-8";
        return false;
    case Conversion::unrepresentable:
        // Hushpad's dialog would silently turn such a character into another byte, so a key
        // made from it here could never be typed there.
        error = "the passphrase holds a character that code page " + std::to_string(codepage) +
                " cannot represent";
        return false;
    case Conversion::nocodepage:
        error = "code page " + std::to_string(codepage) + " is not available here";
        return false;
    }
    return false;
}

bool PassphraseSource::asknew(const char* prompt, const char* repeat, Plaintext& out,
                              std::string& error) {
    Plaintext second;
    if (!ask(prompt, out, error)) return false;
    if (!ask(repeat, second, error) || !Plaintext::equals(out, second)) {
        if (error.empty()) error = "passphrases don't match";
        out.clear();
        return false;
    }
    return true;
}
