// The passphrase dialogs: the entry when a carrier opens (dialog 102) or when the idle lock asks
// again (dialog 110) and the new passphrase, typed twice (dialog 101). Typed text goes from the edit control straight into the
// caller's Plaintext and never through an ordinary string.
#pragma once

#include <windows.h>

#include "../container/plaintext.h"

// Runs dialog 102 modally, owned by owner (disabled while the dialog is up); the one-argument
// form has no owner, for the start-up prompt before any window exists. On OK, true and out holds
// every form of the typed characters that may be a carrier's key, each its bytes and one zero
// byte, tried in order (an empty entry gives the single byte 0): the system's ANSI code page as
// the system converts it (a look-alike or '?' for a character it lacks, as in every earlier
// version); the same with '?' for each such character, because carriers were also sealed that
// way; then the exact forms in code pages 950, 936, 932, 949 and 1252 where every character has
// one, so a note sealed on a Windows of another language opens. No form appears twice. Cancel
// and the close box give false with out untouched; Escape does nothing. Enter acts as OK. False
// too when the dialog cannot be made.
bool askpassphrase(Plaintext& out);
bool askpassphrase(Plaintext& out, HWND owner);
// askpassphrase with dialog 110, the lock's prompt, whose caption and text say that the note was
// locked.
bool askunlockpassphrase(Plaintext& out, HWND owner);

// Runs dialog 101 modally, owned by owner as above (one-argument form: no owner). OK with two
// equal entries: true and out holds them in the system's ANSI code page and one zero byte (its
// former contents end up wiped). The dialog stays open with both entries as typed, after a message, when they differ
// ("Passphrases don't match"), when they are empty ("密碼不能是空白的!") or when a character has
// no exact form in the ANSI code page ("密碼含有無法使用的字元!"), since the key could not tell it
// from a look-alike. Cancel and the close box give false with out untouched; Escape does nothing.
// Under the fields a line gives the strength of the first entry as it is typed (strength.h):
// the word and the time an attacker needs, or a hint while it is empty. It only informs; OK
// takes or refuses an entry as above, whatever its strength.
bool asknewpassphrase(Plaintext& out);
bool asknewpassphrase(Plaintext& out, HWND owner);
