// The strength estimate: the cheapest reading of the passphrase as a chain of patterns, each
// costed as the guesses an attacker who tries that kind of pattern first would need.
#include "strength.h"

#include <cmath>

#include "os.h"

namespace {

// Patterns are looked for in this many code points; enough for any passphrase a person types
// in one go, and it keeps the search and its buffers small and fixed.
constexpr uint32_t searched = 128;

// ---- Character classes: the alphabet a guesser runs through for one character ----

struct CharClass {
    uint32_t first, last;
    double size;
};
// In order; the first range that holds the character wins. An ideograph or a Hangul syllable
// counts as eight bits, about what running Chinese text carries a character: a guesser walks
// through words and phrases, not through all the characters there are.
const CharClass classes[] = {
    {'a', 'z', 26},           // lower-case letters
    {'A', 'Z', 26},           // capitals
    {'0', '9', 10},           // digits
    {0x20, 0x7E, 33},         // the ASCII symbols and the space
    {0x3400, 0x4DBF, 256},    // CJK extension A
    {0x4E00, 0x9FFF, 256},    // CJK unified ideographs
    {0xF900, 0xFAFF, 256},    // CJK compatibility ideographs
    {0xAC00, 0xD7AF, 256},    // Hangul syllables
    {0x20000, 0x3FFFF, 256},  // the supplementary ideographs
    {0x3040, 0x30FF, 100},    // kana
    {0, 0xFFFFFFFF, 100},     // every other letter or sign
};

size_t classof(uint32_t c) {
    size_t k = 0;
    while (!(c >= classes[k].first && c <= classes[k].last))
        ++k;
    return k;
}

double classcost(uint32_t c) {
    return std::log10(classes[classof(c)].size);
}

// Full-width ASCII and the ideographic space, as a Chinese input method types them, are the
// same guesses as their ASCII forms.
uint32_t fold(uint32_t c) {
    if (c >= 0xFF01 && c <= 0xFF5E) return c - 0xFEE0;
    if (c == 0x3000) return ' ';
    return c;
}

bool islowercase(uint32_t c) {
    return c >= 'a' && c <= 'z';
}
bool isuppercase(uint32_t c) {
    return c >= 'A' && c <= 'Z';
}
bool isletter(uint32_t c) {
    return islowercase(c) || isuppercase(c);
}
bool isdecimal(uint32_t c) {
    return c >= '0' && c <= '9';
}
uint32_t lower(uint32_t c) {
    return isuppercase(c) ? c + 32 : c;
}

// ---- Costs of the patterns (log10 of guesses) ----

// A choice of two: a capital or not, a substitution or not.
const double onebit = std::log10(2.0);
// A letter of a run that reads like words (see wordlike): about 2.7 bits, what a passphrase of
// words from a large dictionary gives per letter.
constexpr double wordletter = 0.8;
// Years a guesser tries (1900 to 2099), and the days of one.
constexpr double years = 200;
constexpr double days = 366;
// Start points of keyboard walks over every row and column of the table below.
constexpr double walkstarts = 100;

// ---- Common passwords and words, most common first; a match costs its rank ----

const char32_t* const common[] = {
    U"password", U"123456",   U"12345678", U"qwerty",  U"abc123",   U"111111",   U"iloveyou",
    U"admin",    U"welcome",  U"monkey",   U"dragon",  U"letmein",  U"football", U"baseball",
    U"master",   U"sunshine", U"princess", U"shadow",  U"superman", U"michael",  U"trustno1",
    U"hello",    U"freedom",  U"whatever", U"qazwsx",  U"login",    U"starwars", U"computer",
    U"secret",   U"love",     U"ninja",    U"mustang", U"access",   U"flower",   U"hunter",
    U"soccer",   U"charlie",  U"killer",   U"batman",  U"pass",     U"test",     U"woaini",
    U"5201314",  U"hushpad",  U"我愛你",   U"密碼",    U"你好",
};

// Substitutions guessers try (p@ssw0rd): the character typed and the letter it stands for.
struct Leet {
    uint32_t typed;
    uint32_t letter;
};
const Leet leets[] = {
    {'@', 'a'}, {'4', 'a'}, {'0', 'o'}, {'1', 'i'}, {'1', 'l'}, {'!', 'i'}, {'3', 'e'},
    {'$', 's'}, {'5', 's'}, {'7', 't'}, {'+', 't'}, {'8', 'b'}, {'9', 'g'},
};

// Keyboard rows and columns (US layout, which Taiwanese keyboards share), walked either way.
const char* const walks[] = {
    "1234567890-=", "qwertyuiop[]", "asdfghjkl;'", "zxcvbnm,./", "1qaz", "2wsx", "3edc",
    "4rfv",         "5tgb",         "6yhn",        "7ujm",       "8ik,", "9ol.", "0p;/",
};

// The reading so far: the cheapest cost of the first i code points.
struct Search {
    const uint32_t* text;
    uint32_t n;
    double switchcost;  // choosing the class of the next character (see guessed)
    double anycost;     // one character of any class the passphrase uses
    double best[searched + 1];
};

void offer(Search& s, uint32_t from, uint32_t to, double cost) {
    double total = s.best[from] + cost;
    if (total < s.best[to]) s.best[to] = total;
}

double estimatehead(const uint32_t* text, uint32_t n, bool withrepeats);

// A common word at from, in any case and with the usual substitutions: a factor of two for each
// of those a guesser must add.
void commonwords(Search& s, uint32_t from) {
    for (size_t rank = 0; rank < sizeof common / sizeof *common; ++rank) {
        const char32_t* word = common[rank];
        bool cased = false, substituted = false;
        uint32_t at = from;
        for (; *word && at < s.n; ++word, ++at) {
            uint32_t c = s.text[at];
            if (c == *word) continue;
            if (lower(c) == *word) {
                cased = true;
                continue;
            }
            bool leet = false;
            for (const Leet& l : leets)
                leet = leet || (l.typed == c && l.letter == *word);
            if (!leet) break;
            substituted = true;
        }
        if (*word) continue;
        offer(s, from, at,
              std::log10(static_cast<double>(rank + 1)) + (cased ? onebit : 0) +
                  (substituted ? onebit : 0));
    }
}

// The same character class step by step: "abcd", "4321", "ABC".
bool sameclass(uint32_t a, uint32_t b) {
    return (islowercase(a) && islowercase(b)) || (isuppercase(a) && isuppercase(b)) ||
           (isdecimal(a) && isdecimal(b));
}

// Runs of three or more that count up or down by one.
void sequences(Search& s, uint32_t from) {
    if (from + 2 >= s.n) return;
    int step = static_cast<int>(s.text[from + 1]) - static_cast<int>(s.text[from]);
    if (step != 1 && step != -1) return;
    uint32_t first = s.text[from];
    bool obvious = first == 'a' || first == 'A' || first == 'z' || first == 'Z' || first == '0' ||
                   first == '1' || first == '9';
    double starts = obvious ? 4 : isdecimal(first) ? 10 : 26;
    for (uint32_t end = from + 1;
         end < s.n && sameclass(s.text[end], first) &&
         static_cast<int>(s.text[end]) - static_cast<int>(s.text[end - 1]) == step;
         ++end) {
        uint32_t length = end - from + 1;
        if (length >= 3) offer(s, from, end + 1, std::log10(starts * length * (step < 0 ? 2 : 1)));
    }
}

// Four or more keys along one row or column of the keyboard, in either direction.
void keyboardwalks(Search& s, uint32_t from) {
    for (const char* line : walks) {
        int size = 0;
        while (line[size])
            ++size;
        for (int start = 0; start < size; ++start) {
            for (int direction = 1; direction >= -1; direction -= 2) {
                uint32_t at = from;
                int key = start;
                while (at < s.n && key >= 0 && key < size &&
                       lower(s.text[at]) == static_cast<unsigned char>(line[key])) {
                    ++at;
                    key += direction;
                }
                uint32_t length = at - from;
                for (uint32_t l = 4; l <= length; ++l)
                    offer(s, from, from + l, std::log10(walkstarts * 2 * l));
            }
        }
    }
}

// One piece repeated: "aaaa", "abab", "abcabcabc". The piece costs what it would alone (it is
// short, so it is estimated on its own, without looking for repeats inside it again, which keeps
// the search quick), each further copy only the count.
void repeats(Search& s, uint32_t from) {
    for (uint32_t piece = 1; piece <= 16 && from + 2 * piece <= s.n; ++piece) {
        uint32_t end = from + piece;
        while (end + piece <= s.n) {
            bool same = true;
            for (uint32_t i = 0; i < piece && same; ++i)
                same = s.text[end + i] == s.text[from + i];
            if (!same) break;
            end += piece;
        }
        uint32_t copies = (end - from) / piece;
        if (copies < 2 || end - from < 3) continue;
        double alone = estimatehead(s.text + from, piece, false);
        for (uint32_t k = 2; k <= copies; ++k)
            if (k * piece >= 3) offer(s, from, from + k * piece, alone + std::log10(k));
    }
}

// Two decimal digits at at as a number.
int twodigits(const Search& s, uint32_t at) {
    return static_cast<int>(s.text[at] - '0') * 10 + static_cast<int>(s.text[at + 1] - '0');
}

bool digitsat(const Search& s, uint32_t at, uint32_t count) {
    if (at + count > s.n) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!isdecimal(s.text[at + i])) return false;
    return true;
}

// A date's parts in the order written: Y year (four digits), y (two), M month, D day.
struct DateForm {
    const char* parts;
};
const DateForm dateforms[] = {{"YMD"}, {"DMY"}, {"MDY"}, {"yMD"}, {"DMy"}, {"MDy"}};
const uint32_t separators[] = {'-', '/', '.', ' ', '_'};

// A date with or without separators ("19991231", "2024-05-01", "31/12/1999"), and a year of
// 1900 to 2099 alone.
void dates(Search& s, uint32_t from) {
    if (digitsat(s, from, 4)) {
        int year = twodigits(s, from) * 100 + twodigits(s, from + 2);
        if (year >= 1900 && year <= 2099) offer(s, from, from + 4, std::log10(years));
    }
    for (const DateForm& form : dateforms) {
        for (int separated = 0; separated < 2; ++separated) {
            uint32_t at = from;
            uint32_t separator = 0;
            bool valid = true;
            int month = 0, day = 0;
            for (int part = 0; form.parts[part] && valid; ++part) {
                if (separated && part > 0) {
                    if (at >= s.n) {
                        valid = false;
                        break;
                    }
                    uint32_t c = s.text[at];
                    bool known = false;
                    for (uint32_t k : separators)
                        known = known || c == k;
                    // The same separator between every part.
                    valid = known && (separator == 0 || separator == c);
                    separator = c;
                    ++at;
                    if (!valid) break;
                }
                char kind = form.parts[part];
                uint32_t width = kind == 'Y' ? 4 : 2;
                if (!digitsat(s, at, width)) {
                    valid = false;
                    break;
                }
                int value =
                    width == 4 ? twodigits(s, at) * 100 + twodigits(s, at + 2) : twodigits(s, at);
                if (kind == 'Y') valid = value >= 1900 && value <= 2099;
                if (kind == 'M') month = value;
                if (kind == 'D') day = value;
                at += width;
            }
            if (valid && month >= 1 && month <= 12 && day >= 1 && day <= 31)
                offer(s, from, at, std::log10(years * days));
        }
    }
}

// A run of letters that reads like words: three or more, at least a quarter of them vowels (so a
// random jumble of consonants keeps its full cost). Costed per letter, plus a bit for a capital
// at its start and one for each capital after that.
void wordlike(Search& s, uint32_t from) {
    if (!isletter(s.text[from]) || (from > 0 && isletter(s.text[from - 1]))) return;
    uint32_t end = from;
    uint32_t vowels = 0, capitals = 0;
    while (end < s.n && isletter(s.text[end])) {
        uint32_t c = lower(s.text[end]);
        if (c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y') ++vowels;
        if (isuppercase(s.text[end]) && end > from) ++capitals;
        ++end;
    }
    uint32_t length = end - from;
    if (length < 3 || vowels * 4 < length) return;
    double cost =
        length * wordletter + capitals * onebit + (isuppercase(s.text[from]) ? onebit : 0);
    offer(s, from, end, cost);
}

// One character guessed on its own. Guessers run through masks (four lower-case letters, then
// two digits), so a character costs its class, and a change of class the choice of the next one
// among the classes the passphrase uses.
void guessed(Search& s, uint32_t from) {
    uint32_t c = s.text[from];
    bool changed = from > 0 && classof(s.text[from - 1]) != classof(c);
    double masked = classcost(c) + (changed ? s.switchcost : 0);
    // Never more than trying every character of those classes at each place.
    offer(s, from, from + 1, masked < s.anycost ? masked : s.anycost);
}

const uint32_t wordmarks[] = {' ', '-', '_', '.', ','};

// A space or one of the usual marks between two letters, as between the words of a passphrase:
// a guesser tries those few first.
void wordseparator(Search& s, uint32_t from) {
    if (from == 0 || from + 1 >= s.n || !isletter(s.text[from - 1]) || !isletter(s.text[from + 1]))
        return;
    uint32_t c = s.text[from];
    for (uint32_t mark : wordmarks)
        if (c == mark) offer(s, from, from + 1, std::log10(sizeof wordmarks / sizeof *wordmarks));
}

// The cheapest reading of n (at most searched) folded code points.
double estimatehead(const uint32_t* text, uint32_t n, bool withrepeats) {
    Search s;
    s.text = text;
    s.n = n;
    s.best[0] = 0;
    for (uint32_t i = 1; i <= n; ++i)
        s.best[i] = HUGE_VAL;
    bool used[sizeof classes / sizeof *classes] = {};
    for (uint32_t i = 0; i < n; ++i)
        used[classof(text[i])] = true;
    double kinds = 0, alphabet = 0;
    for (size_t k = 0; k < sizeof used / sizeof *used; ++k) {
        kinds += used[k] ? 1 : 0;
        alphabet += used[k] ? classes[k].size : 0;
    }
    s.switchcost = kinds > 1 ? std::log10(kinds) : 0;
    s.anycost = alphabet > 0 ? std::log10(alphabet) : 0;
    for (uint32_t from = 0; from < n; ++from) {
        guessed(s, from);
        wordseparator(s, from);
        commonwords(s, from);
        sequences(s, from);
        keyboardwalks(s, from);
        if (withrepeats) repeats(s, from);
        dates(s, from);
        wordlike(s, from);
    }
    return s.best[n];
}

// ---- From guesses to words ----

struct TimeUnit {
    CrackTime time;
    double seconds;  // length of one unit
};
const TimeUnit units[] = {
    {CrackTime::seconds, 1},
    {CrackTime::minutes, 60},
    {CrackTime::hours, 3600},
    {CrackTime::days, 86400},
    {CrackTime::years, 86400 * 365.25},
    {CrackTime::centuries, 86400 * 365.25 * 100},
};

struct Rating {
    CrackTime below;  // the first time class that no longer earns this word
    Strength strength;
};
const Rating ratings[] = {
    {CrackTime::hours, Strength::veryweak},
    {CrackTime::years, Strength::weak},
    {CrackTime::centuries, Strength::fair},
};

// 10 to the power x, for x from 0 to a few: whole powers by multiplication, the rest by the
// exponential series, so the program needs nothing of the C library beyond log10.
double powerten(double x) {
    double whole = 1;
    for (; x >= 1; x -= 1)
        whole *= 10;
    double y = x * 2.302585092994046;  // ln 10
    double term = 1, sum = 1;
    for (int i = 1; i < 30; ++i) {
        term *= y / i;
        sum += term;
    }
    return whole * sum;
}

}  // namespace

StrengthEstimate describestrength(double log10guesses) {
    StrengthEstimate e;
    e.log10guesses = log10guesses;
    double log10seconds = log10guesses - std::log10(strengthrate);
    if (log10seconds >= 0) {
        const TimeUnit* unit = units;
        for (const TimeUnit& u : units)
            if (log10seconds >= std::log10(u.seconds)) unit = &u;
        e.time = unit->time;
        double log10amount = log10seconds - std::log10(unit->seconds);
        double amount = log10amount > 5 ? HUGE_VAL : powerten(log10amount);
        if (amount > strengthcap) {
            e.amount = strengthcap;
            e.beyond = true;
        } else {
            e.amount = amount < 1 ? 1 : static_cast<uint32_t>(amount);
        }
    }
    e.strength = Strength::strong;
    for (const Rating& r : ratings) {
        if (e.time < r.below) {
            e.strength = r.strength;
            break;
        }
    }
    return e;
}

namespace {

// The code points as they arrive: the first searched of them kept for the search, each later one
// counted as a character of its own class, unless it repeats one of the few before it (a long
// run of "abab" stays cheap past the searched part too).
class Collector {
public:
    ~Collector() {
        securewipe(head, sizeof head);
        securewipe(recent, sizeof recent);
    }
    void add(uint32_t c) {
        c = fold(c);
        if (n < searched) {
            head[n++] = c;
        } else {
            bool repeated = false;
            for (uint32_t r : recent)
                repeated = repeated || r == c;
            if (!repeated) tail += classcost(c);
        }
        recent[next] = c;
        next = (next + 1) % (sizeof recent / sizeof *recent);
    }
    StrengthEstimate finish() const { return describestrength(estimatehead(head, n, true) + tail); }

private:
    uint32_t head[searched];
    uint32_t n = 0;
    double tail = 0;
    uint32_t recent[16] = {};
    uint32_t next = 0;
};

}  // namespace

StrengthEstimate estimatestrength(const uint32_t* codepoints, uint32_t count) {
    Collector collect;
    for (uint32_t i = 0; i < count; ++i)
        collect.add(codepoints[i]);
    return collect.finish();
}

StrengthEstimate estimatestrengthutf16(const char16_t* units, uint32_t count) {
    Collector collect;
    for (uint32_t i = 0; i < count;) {
        uint32_t c = units[i++];
        if (c >= 0xD800 && c < 0xDC00 && i < count && units[i] >= 0xDC00 && units[i] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i++] - 0xDC00);
        collect.add(c);
    }
    return collect.finish();
}

StrengthEstimate estimatestrengthutf8(const unsigned char* bytes, uint32_t count) {
    Collector collect;
    for (uint32_t i = 0; i < count;) {
        uint32_t c = bytes[i++];
        int more = c >= 0xF0 && c < 0xF5   ? 3
                   : c >= 0xE0 && c < 0xF0 ? 2
                   : c >= 0xC2 && c < 0xE0 ? 1
                                           : 0;
        uint32_t value = more == 3 ? c & 0x07 : more == 2 ? c & 0x0F : c & 0x1F;
        uint32_t at = i;
        for (int k = 0; k < more && at < count && (bytes[at] & 0xC0) == 0x80; ++k, ++at)
            value = value << 6 | (bytes[at] & 0x3F);
        if (more > 0 && at - i == static_cast<uint32_t>(more)) {
            c = value;
            i = at;
        }
        collect.add(c);
    }
    return collect.finish();
}
