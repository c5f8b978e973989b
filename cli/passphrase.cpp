// Asking for passphrases from the terminal or a descriptor.
#include "passphrase.h"

#include <cstdio>

#include "passphraseforms.h"
#include "system.h"

namespace {

// The strength line for a new passphrase typed on the terminal.
void showstrength(const StrengthEstimate& e) {
    // Indexed directly by the enum's value, so the words must stay in the order of the strength
    // values; the same goes for units and the time classes.
    static const char* const words[] = {"very weak", "weak", "fair", "strong"};
    // Each time class in the singular and the plural.
    static const char* const units[][2] = {
        {"", ""},        {"second", "seconds"}, {"minute", "minutes"},    {"hour", "hours"},
        {"day", "days"}, {"year", "years"},     {"century", "centuries"},
    };
    const char* word = words[static_cast<int>(e.strength)];
    // This case has no amount to print, so it returns before units is used.
    if (e.time == CrackTime::instantly) {
        std::fprintf(stderr, "strength: %s (an attacker at 10^10 guesses a second: instantly)\n",
                     word);
        return;
    }
    const char* const* unit = units[static_cast<int>(e.time)];
    // The singular is used only for an exact 1: 'about 1 day', but 'about 3 days' and 'more than 3
    // centuries'.
    std::fprintf(stderr, "strength: %s (an attacker at 10^10 guesses a second: %s %u %s)\n", word,
                 e.beyond ? "more than" : "about", static_cast<unsigned>(e.amount),
                 unit[e.amount == 1 && !e.beyond ? 0 : 1]);
}

}  // namespace

// Keeps the forms in the order they first came and drops a duplicate. Once most forms are held,
// further ones are dropped without notice, so the likeliest should be added first.
void PassphraseForms::add(const Plaintext& form) {
    for (int i = 0; i < n; ++i)
        if (Plaintext::equals(forms[i], form)) return;
    if (n == most) return;
    forms[n].append(form.data(), form.size());
    ++n;
}

// Splits a buffer of forms that each end in a zero byte, and keeps that zero as part of the form.
// 'ab', 0, 'cd', 0 gives two forms of three bytes each. Bytes behind the last zero are ignored.
void PassphraseForms::addall(const Plaintext& all) {
    uint32_t start = 0;
    for (uint32_t i = 0; i < all.size(); ++i) {
        if (all.data()[i] != 0) continue;
        Plaintext form;
        form.append(all.data() + start, i + 1 - start);
        add(form);
        start = i + 1;
    }
}

// A negative fd means the terminal; otherwise each call takes the next line of the descriptor and
// prompt is not shown. Errors here are failed, never refused, so asknew does not ask again after
// them.
PassphraseSource::Answer PassphraseSource::readanswer(const char* prompt, Plaintext& line,
                                                      std::string& error) {
    if (fd < 0) {
        switch (askterminal(prompt, line)) {
        case TerminalRead::ok:
            return Answer::ok;
        case TerminalRead::noterminal:
            error = "no terminal to ask for the passphrase (use --passphrase-fd N in scripts)";
            return Answer::failed;
        case TerminalRead::failed:
            error = "could not read the passphrase from the terminal";
            return Answer::failed;
        }
        return Answer::failed;
    }
    switch (readline(fd, line)) {
    case LineRead::line:
        return Answer::ok;
    case LineRead::end:
        error = "descriptor " + std::to_string(fd) + " ended before the passphrase";
        return Answer::failed;
    case LineRead::failed:
        error = "could not read the passphrase from descriptor " + std::to_string(fd);
        return Answer::failed;
    }
    return Answer::failed;
}

// Refused means the text itself will not do and another may; failed means no other text would
// help. asknew depends on this difference to decide whether to ask again.
PassphraseSource::Answer PassphraseSource::convert(const Plaintext& line, bool fresh,
                                                   Plaintext& out, std::string& error) {
    switch (tocodepage(line, codepage, fresh, out)) {
    case Conversion::ok:
        // A converted form of one byte still counts as empty, in line with the closing zero that
        // addall keeps in its forms. Only a new passphrase is held to this.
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

bool PassphraseSource::askopening(const char* prompt, PassphraseForms& forms, std::string& error) {
    Plaintext line, form, wide, all;
    if (readanswer(prompt, line, error) != Answer::ok ||
        convert(line, false, form, error) != Answer::ok || toutf16(line, wide) != Conversion::ok)
        return false;
    // Both ways of making the form are kept, the system's first; add drops the second if they are
    // equal.
    if (named) {
        // The one code page named, as the program's dialog and older versions of the tool made it.
        if (passphraseform(wide, codepage, FormRule::system, all)) forms.add(all);
        forms.add(form);
        return true;
    }
    // openingforms leaves its forms one after another in a single buffer, which addall takes
    // apart.
    openingforms(wide, codepage, all);
    forms.addall(all);
    return true;
}

bool PassphraseSource::asknew(const char* prompt, const char* repeat, Plaintext& out,
                              std::string& error) {
    StrengthEstimate strength;
    // Goes round again only for a refused answer on the terminal. With a descriptor the next line
    // is meant for the repeat question, so asking again would take the wrong line.
    for (;;) {
        // Without this, the message of an earlier refused try would survive and hide the mismatch
        // message below, which is set only when error is empty.
        error.clear();
        Plaintext line;
        Answer first = readanswer(prompt, line, error);
        if (first == Answer::ok) first = convert(line, true, out, error);
        if (first == Answer::ok) {
            // Estimated here because line, the UTF-8 text as typed, is gone once the loop is left.
            if (fd < 0) strength = estimatestrengthutf8(line.data(), line.size());
            break;
        }
        if (first == Answer::failed || fd >= 0) return false;
        // On a terminal the person can simply type another one.
        std::fprintf(stderr, "hushpad-cli: %s\n", error.c_str());
    }
    if (fd < 0) showstrength(strength);
    Plaintext line, second;
    // The converted bytes are compared, not the typed lines. A mismatch sets no error of its own,
    // so an empty error here means just that.
    if (readanswer(repeat, line, error) != Answer::ok ||
        convert(line, true, second, error) != Answer::ok || !Plaintext::equals(out, second)) {
        if (error.empty()) error = "passphrases don't match";
        // The caller must not be left with a passphrase that was never confirmed.
        out.clear();
        return false;
    }
    return true;
}
