// Asking for passphrases: from the terminal without echo, or for scripts one line per question
// from a descriptor; each answer turned into the code-page bytes Hushpad derives its key from.
#pragma once

#include <string>

#include "plaintext.h"
#include "strength.h"

// The forms of one passphrase that may open a note, in the order to try them: each the
// code-page bytes with their zero byte (passphraseforms.h), no two alike. Wiped with it.
class PassphraseForms {
public:
    // The system and '?' forms and one for each common code page.
    static constexpr int most = 7;
    int count() const { return n; }
    const Plaintext& operator[](int i) const { return forms[i]; }
    // Adds form unless an equal one is there already.
    void add(const Plaintext& form);
    // Adds each of the forms all holds one after another, each ending with its zero byte.
    void addall(const Plaintext& all);

private:
    Plaintext forms[most];
    int n = 0;
};

class PassphraseSource {
public:
    // fd -1 asks the terminal; otherwise lines are read from fd, as UTF-8 on every platform.
    // codepage is the ANSI code page of the Windows that opens the carrier; named says the user
    // gave it (--codepage). Unnamed it is 950, Traditional Chinese, for a new passphrase, and
    // an opening one may take the forms of the other common code pages as well.
    PassphraseSource(int fd, unsigned codepage, bool named)
        : fd(fd), codepage(codepage), named(named) {}

    // Asks for the passphrase of an existing carrier once and gives the forms to try against
    // it: those the program's prompt tries on a Windows of the code page (openingforms), so a
    // note opens here whenever it opens there. First the answer in the code page as the system
    // converts it and with '?' for a character it cannot hold, as older versions of the program
    // and the tool sealed, so every carrier they sealed still opens. Then, unless the code page
    // was named, its exact forms in code pages 950, 936, 932, 949 and 1252, in that order: a note
    // sealed on a Windows of another of those code pages opens with what its owner typed there.
    // On false, error says why (no terminal, the descriptor ran out, not UTF-8) and forms is
    // empty.
    bool askopening(const char* prompt, PassphraseForms& forms, std::string& error);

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
    // Reads one answer as UTF-8 into line; failed (error says why) when none could be read.
    Answer readanswer(const char* prompt, Plaintext& line, std::string& error);
    // line in the code page, exact or not (tocodepage); refused: a well-read answer that the
    // conversion or the emptiness check of a new one turned down (error says why), failed: the
    // code page is not available.
    Answer convert(const Plaintext& line, bool fresh, Plaintext& out, std::string& error);

    int fd;
    unsigned codepage;
    bool named;
};
