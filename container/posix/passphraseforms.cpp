// Natively there is no Windows conversion to ask: its tables stand in for it.
#include "codepagetables.h"
#include "passphraseforms.h"

bool passphraseform(const Plaintext& utf16, unsigned codepage, FormRule rule, Plaintext& out) {
    return tableform(utf16, codepage, rule, out);
}
