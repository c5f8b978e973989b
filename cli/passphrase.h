// Asking for passphrases: from the terminal without echo, or for scripts one line per question
// from a descriptor; each answer turned into the code-page bytes Hushpad derives its key from.
#pragma once

#include <string>

#include "plaintext.h"
#include "strength.h"

class PassphraseSource {
public:
    // fd -1 asks the terminal; otherwise lines are read from fd, as UTF-8 on every platform.
    // codepage is the ANSI code page of the Windows that opens the carrier.
    PassphraseSource(int fd, unsigned codepage) : fd(fd), codepage(codepage) {}

    // Asks for the passphrase of an existing carrier. On true, out holds the answer in the code
    // page with its zero byte, as the program's passphrase dialog would have filled it; a
    // character the code page cannot hold is converted as older versions did (see tocodepage),
    // so every carrier they sealed still opens. On false, error says why (no terminal, the
    // descriptor ran out, not UTF-8) and out is empty.
    bool ask(const char* prompt, Plaintext& out, std::string& error);

    // Asks for a new passphrase twice. Refused: an empty one, and one with a character the code
    // page cannot hold exactly, since a dialog would store it as another byte; on a terminal the
    // reason is shown and the question asked again, from a descriptor it ends in false with the
    // reason in error. False with "passphrases don't match" when the two answers differ. On a
    // terminal the strength of the first answer follows it on standard error (one line:
    // "strength: weak (an attacker at 10^10 guesses a second: about 3 hours)"); from a
    // descriptor nothing is shown.
    bool asknew(const char* prompt, const char* repeat, Plaintext& out, std::string& error);

private:
    enum class Answer { ok, refused, failed };
    // One question; refused: a well-read answer that the conversion or the emptiness check
    // turned down (error says why), failed: no answer could be read. On ok, estimate (when
    // given) receives the answer's strength.
    Answer question(const char* prompt, bool fresh, Plaintext& out, std::string& error,
                    StrengthEstimate* estimate = nullptr);

    int fd;
    unsigned codepage;
};
