// The passphrase dialogs' procedures and the reading of an edit control into a Plaintext.
#include "passphrase.h"

#include <cstring>

#include "../container/strength.h"
#include "../lifecycle/messages.h"
#include "language.h"
#include "../lifecycle/errorbox.h"
#include "fields.h"
#include "resource.h"

namespace {

// The control's text as UTF-16 units, without a terminator, so that nothing is lost before it is
// checked.
void readwide(HWND dialog, int id, Plaintext& out) {
    int n = GetWindowTextLengthW(GetDlgItem(dialog, id));
    out.resize((static_cast<uint32_t>(n) + 1) * 2);
    UINT copied = GetDlgItemTextW(dialog, id, reinterpret_cast<wchar_t*>(out.data()), n + 1);
    out.resize(static_cast<uint32_t>(copied) * 2);
}

enum class Conversion {
    system,    // as the system converts: a look-alike or the default character where it must
    question,  // '?' for each character the code page lacks, none for a look-alike
    exact,     // every character exactly, or no form at all
};

// wide in codepage and one zero byte into out. False, with out empty, when how is exact and a
// character has no exact form there (the system would put a default character or a look-alike in
// its place, and two passphrases would give one key), or when codepage is not installed.
bool encode(const Plaintext& wide, UINT codepage, Conversion how, Plaintext& out) {
    out.clear();
    auto units = reinterpret_cast<const wchar_t*>(wide.data());
    int count = static_cast<int>(wide.size() / 2);
    if (count == 0) {
        out.resize(1);
        out.data()[0] = 0;
        return true;
    }
    // The UTF-8 code page holds every character and refuses both the flag and the question.
    bool utf8 = codepage == CP_UTF8 || (codepage == CP_ACP && GetACP() == CP_UTF8);
    DWORD flags = utf8 || how == Conversion::system ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL defaulted = FALSE;
    BOOL* askdefaulted = utf8 ? nullptr : &defaulted;
    int n = WideCharToMultiByte(codepage, flags, units, count, nullptr, 0, nullptr, askdefaulted);
    if (n <= 0 || (defaulted && how == Conversion::exact)) return false;
    out.resize(static_cast<uint32_t>(n) + 1);
    int made = WideCharToMultiByte(codepage, flags, units, count,
                                   reinterpret_cast<char*>(out.data()), n, nullptr, nullptr);
    if (made != n) {
        out.clear();
        return false;
    }
    out.data()[n] = 0;
    return true;
}

// The ANSI code pages of the Windows versions a carrier is most often sealed on, in the order
// they are tried after the system's own: Traditional and Simplified Chinese, Japanese, Korean,
// Western European.
const UINT othercodepages[] = {950, 936, 932, 949, 1252};

// Whether forms already holds form (each form ends with its zero byte).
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

// Every form under which the entry may have sealed a carrier, each once, in the order they are
// tried: as this system converts it (every earlier version read the prompt so); with '?' for
// what the code page lacks (some earlier versions and the command-line tool sealed so); then
// exactly in each of the common code pages, so a carrier sealed on a Windows of another language
// opens with the characters its owner types.
void entryforms(const Plaintext& wide, Plaintext& forms) {
    Plaintext form;
    encode(wide, CP_ACP, Conversion::system, forms);
    if (encode(wide, CP_ACP, Conversion::question, form) && !holdsform(forms, form))
        forms.append(form.data(), form.size());
    for (UINT codepage : othercodepages)
        if (encode(wide, codepage, Conversion::exact, form) && !holdsform(forms, form))
            forms.append(form.data(), form.size());
}

// Ends the dialog with the typed text written over in both fields, so that it is not left in
// the memory the fields give back.
void finish(HWND dialog, INT_PTR result) {
    overwritefield(GetDlgItem(dialog, IDC_PASSPHRASE1));
    overwritefield(GetDlgItem(dialog, IDC_PASSPHRASE2));
    EndDialog(dialog, result);
}

Plaintext& target(HWND dialog) {
    return *reinterpret_cast<Plaintext*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// The part both dialogs share. The buttons are 3 and 4, and nothing has IDCANCEL: Escape comes
// as IDCANCEL without a control behind it and is left unhandled, so it cannot close the dialog.
// Returns TRUE when the message was taken; confirm is called for button 3.
INT_PTR common(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam,
               void (*confirm)(HWND dialog)) {
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lparam);
        return TRUE;  // the focus goes to the first edit control
    case WM_CLOSE:
        finish(dialog, 0);
        return TRUE;
    case WM_COMMAND:
        if (lparam == 0) return FALSE;
        if (LOWORD(wparam) == IDC_PASSOK) {
            confirm(dialog);
            return TRUE;
        }
        if (LOWORD(wparam) == IDC_PASSCANCEL) {
            finish(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// No exception may unwind through the system's dialog code. Without memory for the passphrase
// the user is told and the dialog stays, so OK can be tried again or the dialog cancelled.
INT_PTR guarded(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam,
                void (*confirm)(HWND dialog)) {
    try {
        return common(dialog, message, wparam, lparam, confirm);
    } catch (...) {
        showerror(text::nomemory);
        return TRUE;
    }
}

void confirmentry(HWND dialog) {
    Plaintext wide;
    readwide(dialog, IDC_PASSPHRASE1, wide);
    Plaintext forms;
    entryforms(wide, forms);
    target(dialog).swap(forms);
    finish(dialog, 1);
}

void confirmnew(HWND dialog) {
    Plaintext first;
    Plaintext second;
    readwide(dialog, IDC_PASSPHRASE1, first);
    readwide(dialog, IDC_PASSPHRASE2, second);
    // Compared before conversion, so that entries which differ only in a character the code page
    // lacks are not taken for a match.
    if (!Plaintext::equals(first, second)) {
        showerror(text::passphrasemismatch);
        return;
    }
    if (first.size() == 0) {
        showerror(text::emptypassphrase);
        return;
    }
    Plaintext bytes;
    if (!encode(first, CP_ACP, Conversion::exact, bytes)) {
        showerror(text::unusablepassphrase);
        return;
    }
    target(dialog).swap(bytes);
    finish(dialog, 1);
}

// The strength line for the first entry as it stands. It only informs: OK takes any entry it
// took before. Without memory to read the entry the line is left empty rather than a message
// shown at every key.
void showstrength(HWND dialog) {
    // user32's wsprintfW, as the status bar formats its numbers (the program links no printf);
    // the longest line is under 64 characters.
    wchar_t line[256];
    line[0] = 0;
    try {
        Plaintext wide;
        readwide(dialog, IDC_PASSPHRASE1, wide);
        if (wide.size() == 0) {
            lstrcpynW(line, text::strengthhint, 256);
        } else {
            StrengthEstimate e = estimatestrengthutf16(
                reinterpret_cast<const char16_t*>(wide.data()), wide.size() / 2);
            const wchar_t* word = text::strengthwords[static_cast<int>(e.strength)];
            // The time as a whole phrase of its own, so each language puts the number where its
            // grammar wants it; the line then places word and time.
            wchar_t time[128];
            int unit = static_cast<int>(e.time);
            if (e.time == CrackTime::instantly)
                lstrcpynW(time, text::strengthinstantly, 128);
            else
                wsprintfW(time,
                          e.beyond        ? text::strengthmorethan
                          : e.amount == 1 ? text::strengthaboutone[unit]
                                          : text::strengthabout[unit],
                          static_cast<unsigned long>(e.amount));
            wsprintfW(line, text::strengthline, word, time);
        }
    } catch (...) {
        line[0] = 0;
    }
    SetDlgItemTextW(dialog, IDC_PASSSTRENGTH, line);
}

INT_PTR CALLBACK entryproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    return guarded(dialog, message, wparam, lparam, confirmentry);
}

INT_PTR CALLBACK newproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND && LOWORD(wparam) == IDC_PASSPHRASE1 && HIWORD(wparam) == EN_CHANGE) {
        showstrength(dialog);
        return TRUE;
    }
    if (message == WM_INITDIALOG) showstrength(dialog);
    return guarded(dialog, message, wparam, lparam, confirmnew);
}

bool run(int resource, DLGPROC procedure, Plaintext& out, HWND owner) {
    return dialogbox(resource, owner, procedure, reinterpret_cast<LPARAM>(&out)) == 1;
}

}  // namespace

bool askpassphrase(Plaintext& out) {
    return run(IDD_PASSPHRASE, entryproc, out, nullptr);
}

bool askpassphrase(Plaintext& out, HWND owner) {
    return run(IDD_PASSPHRASE, entryproc, out, owner);
}

bool askunlockpassphrase(Plaintext& out, HWND owner) {
    return run(IDD_UNLOCK, entryproc, out, owner);
}

bool asknewpassphrase(Plaintext& out) {
    return run(IDD_NEWPASSPHRASE, newproc, out, nullptr);
}

bool asknewpassphrase(Plaintext& out, HWND owner) {
    return run(IDD_NEWPASSPHRASE, newproc, out, owner);
}
