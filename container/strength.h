// The passphrase strength estimate shown while a new passphrase is typed: roughly how many
// guesses an attacker needs, and how long that takes at the rate the carrier's single unsalted
// SHA-256 allows. Portable and table-driven; it keeps no copy of the passphrase beyond the call.
#pragma once

#include <cstdint>

// How long the guesses take at strengthrate a second, by the largest unit that fits.
enum class CrackTime { instantly, seconds, minutes, hours, days, years, centuries };

// The word the user reads: veryweak below an hour, weak below a year, fair below a century,
// strong from a century on.
enum class Strength { veryweak, weak, fair, strong };

// Guesses a second of one attacker with ordinary graphics hardware against a single SHA-256.
constexpr double strengthrate = 1e10;
// The largest number of centuries spelled out; beyond it the estimate says "more than".
constexpr uint32_t strengthcap = 10000;

struct StrengthEstimate {
    // log10 of the estimated guesses; 0 for an empty passphrase.
    double log10guesses = 0;
    CrackTime time = CrackTime::instantly;
    // Whole units of time, rounded down, at least 1; 0 for instantly. Never above strengthcap.
    uint32_t amount = 0;
    // The time is longer than amount units (amount is strengthcap centuries).
    bool beyond = false;
    Strength strength = Strength::veryweak;
};

// The time and the word for log10guesses guesses at strengthrate a second: at least a second
// is seconds, at least a minute minutes, and so on (a year is 365.25 days, a century 100 years).
StrengthEstimate describestrength(double log10guesses);

// The estimate of count code points. Conservative: every pattern it knows (a common password or
// word, repeats, sequences, keyboard walks, dates and years, letter runs that read like words)
// may only lower it, and the cheapest reading wins; it is never more than trying every character
// of the classes the passphrase uses at every place. Full-width ASCII counts as ASCII. Only the
// first 128 code points are searched for patterns; each one after them counts as its own
// character class alone. Deterministic; no allocation.
StrengthEstimate estimatestrength(const uint32_t* codepoints, uint32_t count);
// The same for UTF-16 units (the dialog's text) and for UTF-8 bytes (the command line's). An
// invalid sequence counts as one character of its own.
StrengthEstimate estimatestrengthutf16(const char16_t* units, uint32_t count);
StrengthEstimate estimatestrengthutf8(const unsigned char* bytes, uint32_t count);
