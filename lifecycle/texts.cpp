// The texts module: the language chosen, and each text copied once per language out of the
// string table into a pool of its own, where it gets the terminator the table does not store.
#include "texts.h"

#include <initializer_list>

#include "textids.h"

namespace text {

namespace {

// The band of the string table's ids, and room for the texts of a few languages: a language
// change keeps the texts handed out before valid, so nothing is ever given back.
constexpr unsigned firstid = IDS_ERRORCAPTION;
constexpr unsigned idcount = 1000;
constexpr int slotcount = 4;
constexpr size_t poolsize = 32768;

// A menu command or a dialog may read texts from the test's own thread as well as from the
// window's, so the cache is filled under a lock.
SRWLOCK lock = SRWLOCK_INIT;
LANGID slotlanguage[slotcount];
const wchar_t* cache[slotcount][idcount];
wchar_t pool[poolsize];
size_t poolused = 0;

LANGID current = 0;

const wchar_t* const strings = MAKEINTRESOURCEW(6);  // RT_STRING in its wide form

HMODULE module() {
    return GetModuleHandleW(nullptr);
}

// The string table's block 16 ids long that holds id.
const wchar_t* block(unsigned id) {
    return MAKEINTRESOURCEW(id / 16 + 1);
}

// The languages the string table comes in (those of its first block); at most 16 are counted.
struct Languages {
    LANGID list[16];
    int count = 0;
};

BOOL CALLBACK addlanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR parameter) {
    auto languages = reinterpret_cast<Languages*>(parameter);
    if (languages->count < 16) languages->list[languages->count++] = language;
    return TRUE;
}

Languages present() {
    Languages languages;
    EnumResourceLanguagesW(module(), strings, block(firstid), addlanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    return languages;
}

// The string id in the table of language, not terminated; null when that table lacks it (an
// empty entry counts as missing).
const wchar_t* raw(unsigned id, LANGID language, unsigned& length) {
    HRSRC found = FindResourceExW(module(), strings, block(id), language);
    if (!found) return nullptr;
    auto entry = static_cast<const wchar_t*>(LockResource(LoadResource(module(), found)));
    if (!entry) return nullptr;
    for (unsigned skip = id % 16; skip > 0; --skip)
        entry += 1 + *entry;
    length = *entry;
    return length ? entry + 1 : nullptr;
}

// The language of the resources nearest to wanted: itself, one of its primary language, English.
LANGID nearest(LANGID wanted) {
    Languages languages = present();
    for (int i = 0; i < languages.count; ++i)
        if (languages.list[i] == wanted) return wanted;
    for (int i = 0; i < languages.count; ++i)
        if (PRIMARYLANGID(languages.list[i]) == PRIMARYLANGID(wanted)) return languages.list[i];
    return english;
}

}  // namespace

const wchar_t* Text::in(LANGID language) const {
    if (id < firstid || id >= firstid + idcount) return nullptr;
    AcquireSRWLockExclusive(&lock);
    const wchar_t* result = nullptr;
    int slot = 0;
    while (slot < slotcount && slotlanguage[slot] != language && slotlanguage[slot] != 0)
        ++slot;
    if (slot < slotcount) {
        slotlanguage[slot] = language;
        const wchar_t*& cached = cache[slot][id - firstid];
        unsigned length = 0;
        const wchar_t* source = cached ? nullptr : raw(id, language, length);
        if (source && length < poolsize - poolused) {
            wchar_t* copy = pool + poolused;
            for (unsigned i = 0; i < length; ++i)
                copy[i] = source[i];
            copy[length] = 0;
            poolused += length + 1;
            cached = copy;
        }
        result = cached;
    }
    ReleaseSRWLockExclusive(&lock);
    return result;
}

Text::operator const wchar_t*() const {
    for (LANGID language : {text::language(), english, chinese})
        if (const wchar_t* found = in(language)) return found;
    return L"";
}

LANGID language() {
    if (!current) current = automaticlanguage();
    return current;
}

void uselanguage(LANGID wanted) {
    current = nearest(wanted);
}

LANGID automaticlanguage() {
    return nearest(GetUserDefaultUILanguage());
}

const void* resource(Template type, unsigned id) {
    for (LANGID language : {text::language(), english, chinese}) {
        HRSRC found = FindResourceExW(module(), MAKEINTRESOURCEW(static_cast<WORD>(type)),
                                      MAKEINTRESOURCEW(id), language);
        if (found) return LockResource(LoadResource(module(), found));
    }
    return nullptr;
}

}  // namespace text
