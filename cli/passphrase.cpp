// Asking for passphrases from the terminal or a descriptor.
#include "passphrase.h"

#include <cstdio>

#include "system.h"

PassphraseSource::Answer PassphraseSource::question(const char* prompt, bool fresh, Plaintext& out,
                                                    std::string& error) {
    Plaintext line;
    if (fd < 0) {
        switch (askterminal(prompt, line)) {
        case TerminalRead::ok:
            break;
        case TerminalRead::noterminal:
            error = "no terminal to ask for the passphrase (use --passphrase-fd N in scripts)";
            return Answer::failed;
        case TerminalRead::failed:
            error = "could not read the passphrase from the terminal";
            return Answer::failed;
        }
    } else {
        switch (readline(fd, line)) {
        case LineRead::line:
            break;
        case LineRead::end:
            error = "descriptor " + std::to_string(fd) + " ended before the passphrase";
            return Answer::failed;
        case LineRead::failed:
            error = "could not read the passphrase from descriptor " + std::to_string(fd);
            return Answer::failed;
        }
    }
    switch (tocodepage(line, codepage, fresh, out)) {
    case Conversion::ok:
        if (fresh && out.size() <= 1) {
            out.clear();
            error = "the new passphrase is empty";
            return Answer::refused;
        }
        return Answer::ok;
    case Conversion::notutf8:
        error = "the passphrase is not valid UTF-8";
        return Answer::refused;
    case Conversion::unrepresentable:
        // Hushpad's dialog would silently turn such a character into another byte ('?'), so
        // two different passphrases would open the same note.
        error = "the passphrase holds a character that code page " + std::to_string(codepage) +
                " cannot represent";
        return Answer::refused;
    case Conversion::nocodepage:
        error = "code page " + std::to_string(codepage) + " is not available here";
        return Answer::failed;
    }
    return Answer::failed;
}

bool PassphraseSource::ask(const char* prompt, Plaintext& out, std::string& error) {
    return question(prompt, false, out, error) == Answer::ok;
}

bool PassphraseSource::asknew(const char* prompt, const char* repeat, Plaintext& out,
                              std::string& error) {
    for (;;) {
        error.clear();
        Answer first = question(prompt, true, out, error);
        if (first == Answer::ok) break;
        if (first == Answer::failed || fd >= 0) return false;
        // On a terminal the person can simply type another one.
        std::fprintf(stderr, "hushpad-cli: %s\n", error.c_str());
    }
    Plaintext second;
    if (question(repeat, true, second, error) != Answer::ok || !Plaintext::equals(out, second)) {
        if (error.empty()) error = "passphrases don't match";
        out.clear();
        return false;
    }
    return true;
}
