// The forms of a passphrase: the code-page bytes Hushpad derives a carrier's key from, and the
// order an opening tries them in. The one list of code pages and rules for the program's
// prompts, the idle lock, hushpad-cli and the web page, so that a note moves between them.
#pragma once

#include "plaintext.h"

// How a character without an exact form in the code page is written.
enum class FormRule {
    system,    // as WideCharToMultiByte with no flags converts: a look-alike, or '?'
    question,  // '?' for each such character (WC_NO_BEST_FIT_CHARS, default '?')
    exact,     // none: every character exactly, or no form at all
};

// The ANSI code pages of the Windows a carrier is most often sealed on, in the order an opening
// tries their exact forms: Traditional and Simplified Chinese, Japanese, Korean, Western
// European.
extern const unsigned formcodepages[5];

// utf16 (UTF-16LE units, no terminator) in codepage by rule, followed by one zero byte, into out
// (its former contents wiped): an empty passphrase gives the single byte 0. Code page 65001 is
// UTF-8, which holds every character; a lone surrogate there has no exact form. False with out
// empty when rule is exact and a character has no exact form, or when codepage is not known:
// on Windows one the system has not installed, elsewhere any but formcodepages and 65001.
bool passphraseform(const Plaintext& utf16, unsigned codepage, FormRule rule, Plaintext& out);

// Appends to forms every form under which utf16 may have sealed a carrier, each with its zero
// byte, no two alike, in the order an opening tries them: the system form in systemcodepage
// (every earlier version of the program sealed so), its question form (older versions of the
// tool sealed so), then the exact form in each of formcodepages where there is one.
void openingforms(const Plaintext& utf16, unsigned systemcodepage, Plaintext& forms);
