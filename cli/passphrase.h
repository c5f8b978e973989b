// Asking for passphrases: from the terminal without echo, or for scripts one line per question
// from a descriptor; each answer turned into the code-page bytes Hushpad derives its key from.
#pragma once

#include <string>

#include "plaintext.h"

class PassphraseSource {
public:
    // fd -1 asks the terminal; otherwise lines are read from fd, as UTF-8 on every platform.
    // codepage is the ANSI code page of the Windows that opens the carrier.
    PassphraseSource(int fd, unsigned codepage) : fd(fd), codepage(codepage) {}

    // Asks one question. On true, out holds the answer in the code page with its zero byte, as
    // the program's passphrase dialog would have filled it. On false, error says why (no
    // terminal, the descriptor ran out, a character the code page cannot hold) and out is empty.
    bool ask(const char* prompt, Plaintext& out, std::string& error);

    // Asks for a new passphrase twice; false with error "passphrases don't match" when the two
    // answers differ.
    bool asknew(const char* prompt, const char* repeat, Plaintext& out, std::string& error);

private:
    int fd;
    unsigned codepage;
};
