// The order of the forms an opening tries; the conversion itself is the platform's.
#include "passphraseforms.h"

#include <cstring>

const unsigned formcodepages[5] = {950, 936, 932, 949, 1252};

namespace {

// Whether forms (each form ending with its zero byte) already holds form.
bool holdsform(const Plaintext& forms, const Plaintext& form) {
    const unsigned char* bytes = forms.data();
    uint32_t start = 0;
    for (uint32_t i = 0; i < forms.size(); ++i) {
        if (bytes[i] != 0) continue;
        uint32_t length = i + 1 - start;
        if (length == form.size() && std::memcmp(bytes + start, form.data(), length) == 0)
            return true;
        start = i + 1;
    }
    return false;
}

void addform(const Plaintext& form, Plaintext& forms) {
    if (!holdsform(forms, form)) forms.append(form.data(), form.size());
}

}  // namespace

void openingforms(const Plaintext& utf16, unsigned systemcodepage, Plaintext& forms) {
    Plaintext form;
    if (passphraseform(utf16, systemcodepage, FormRule::system, form)) addform(form, forms);
    if (passphraseform(utf16, systemcodepage, FormRule::question, form)) addform(form, forms);
    for (unsigned codepage : formcodepages)
        if (passphraseform(utf16, codepage, FormRule::exact, form)) addform(form, forms);
}
