// The two passphrase dialogs: the entry when a carrier opens (dialog 102) and the new
// passphrase, typed twice (dialog 101). Typed text goes from the edit control straight into the
// caller's Plaintext and never through an ordinary string.
#pragma once

#include "../container/plaintext.h"

// Runs dialog 102 modally without owner. On OK, true and out holds the typed characters in the
// ANSI code page followed by one zero byte (an empty entry gives the single byte 0). Cancel and
// the close box give false with out untouched; Escape does nothing. Enter acts as OK. False too
// when the dialog cannot be made.
bool askpassphrase(Plaintext& out);

// Runs dialog 101 modally without owner. OK with two equal entries: true and out holds them in
// the same form as above (its former contents end up wiped). OK with different entries shows
// "Passphrases don't match" and keeps the dialog open with both entries as typed. Cancel and the
// close box give false with out untouched; Escape does nothing.
bool asknewpassphrase(Plaintext& out);
