// The passphrase dialogs' procedures and the reading of an edit control into a Plaintext.
#include "passphrase.h"

#include "../container/strength.h"
#include "../lifecycle/messages.h"
#include "../lifecycle/startup.h"
#include "resource.h"

namespace {

// n characters of the control and the terminating zero, straight into the buffer's block, in the
// ANSI code page as the system converts them. The opening prompt reads this way, exactly as
// every earlier version did, because the key of an existing carrier is the hash of those bytes.
void readedit(HWND dialog, int id, Plaintext& out) {
    HWND edit = GetDlgItem(dialog, id);
    int n = GetWindowTextLengthA(edit);
    out.resize(static_cast<uint32_t>(n) + 1);
    UINT copied = GetDlgItemTextA(dialog, id, reinterpret_cast<char*>(out.data()), n + 1);
    // The length query may count more than the text holds; the stored form is exactly the
    // characters and one zero byte.
    out.resize(static_cast<uint32_t>(copied) + 1);
}

// The control's text as UTF-16 units, without a terminator, so that nothing is lost before it is
// checked.
void readwide(HWND dialog, int id, Plaintext& out) {
    int n = GetWindowTextLengthW(GetDlgItem(dialog, id));
    out.resize((static_cast<uint32_t>(n) + 1) * 2);
    UINT copied = GetDlgItemTextW(dialog, id, reinterpret_cast<wchar_t*>(out.data()), n + 1);
    out.resize(static_cast<uint32_t>(copied) * 2);
}

// wide (not empty) in the ANSI code page and one zero byte. False when some character has no
// exact form there: the system would put a default character or a look-alike in its place, and
// two different passphrases would give one key.
bool toansi(const Plaintext& wide, Plaintext& out) {
    auto units = reinterpret_cast<const wchar_t*>(wide.data());
    int count = static_cast<int>(wide.size() / 2);
    // The UTF-8 code page holds every character and refuses both the flag and the question.
    bool utf8 = GetACP() == CP_UTF8;
    DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL defaulted = FALSE;
    BOOL* askdefaulted = utf8 ? nullptr : &defaulted;
    int n = WideCharToMultiByte(CP_ACP, flags, units, count, nullptr, 0, nullptr, askdefaulted);
    if (n <= 0 || defaulted) return false;
    out.resize(static_cast<uint32_t>(n) + 1);
    int made = WideCharToMultiByte(CP_ACP, flags, units, count, reinterpret_cast<char*>(out.data()),
                                   n, nullptr, askdefaulted);
    if (made != n || defaulted) return false;
    out.data()[n] = 0;
    return true;
}

Plaintext& target(HWND dialog) {
    return *reinterpret_cast<Plaintext*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// The part both dialogs share. The buttons are 3 and 4, and nothing has IDCANCEL: Escape comes
// as IDCANCEL without a control behind it and is left unhandled, so it cannot close the dialog.
// Returns TRUE when the message was taken; confirm is called for button 3.
INT_PTR common(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam,
               void (*confirm)(HWND dialog)) {
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        return TRUE;  // the focus goes to the first edit control
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    case WM_COMMAND:
        if (lparam == 0) return FALSE;
        if (LOWORD(wparam) == IDC_PASSOK) {
            confirm(dialog);
            return TRUE;
        }
        if (LOWORD(wparam) == IDC_PASSCANCEL) {
            EndDialog(dialog, 0);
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

// The second form of an entry that the code page cannot hold exactly: each such character as the
// code page's default character ('?'), which is how some earlier versions and the command-line
// tool sealed it, while the system's own conversion may give a look-alike. Empty when the entry
// converts exactly (then there is one form only).
void questionform(HWND dialog, Plaintext& out) {
    Plaintext wide;
    readwide(dialog, IDC_PASSPHRASE1, wide);
    if (wide.size() == 0 || GetACP() == CP_UTF8) return;
    auto units = reinterpret_cast<const wchar_t*>(wide.data());
    int count = static_cast<int>(wide.size() / 2);
    BOOL defaulted = FALSE;
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, units, count, nullptr, 0, nullptr,
                                &defaulted);
    if (n <= 0 || !defaulted) return;
    out.resize(static_cast<uint32_t>(n) + 1);
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, units, count,
                        reinterpret_cast<char*>(out.data()), n, nullptr, nullptr);
    out.data()[n] = 0;
}

void confirmentry(HWND dialog) {
    Plaintext forms;
    readedit(dialog, IDC_PASSPHRASE1, forms);
    Plaintext second;
    questionform(dialog, second);
    if (second.size() != 0 && !Plaintext::equals(forms, second))
        forms.append(second.data(), second.size());
    target(dialog).swap(forms);
    EndDialog(dialog, 1);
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
    if (!toansi(first, bytes)) {
        showerror(text::unusablepassphrase);
        return;
    }
    target(dialog).swap(bytes);
    EndDialog(dialog, 1);
}

// The strength line for the first entry as it stands. It only informs: OK takes any entry it
// took before. Without memory to read the entry the line is left empty rather than a message
// shown at every key.
void showstrength(HWND dialog) {
    // user32's wsprintfA, as the status bar formats its numbers (the program links no printf);
    // the longest line is under 64 bytes.
    char line[128];
    line[0] = 0;
    try {
        Plaintext wide;
        readwide(dialog, IDC_PASSPHRASE1, wide);
        if (wide.size() == 0) {
            wsprintfA(line, "%s", text::strengthhint);
        } else {
            StrengthEstimate e = estimatestrengthutf16(
                reinterpret_cast<const char16_t*>(wide.data()), wide.size() / 2);
            const char* word = text::strengthwords[static_cast<int>(e.strength)];
            if (e.time == CrackTime::instantly)
                wsprintfA(line, "%s%s%s", text::strengthprefix, word, text::strengthinstantly);
            else
                wsprintfA(line, "%s%s%s%lu%s", text::strengthprefix, word,
                          e.beyond ? text::strengthmorethan : text::strengthabout,
                          static_cast<unsigned long>(e.amount),
                          text::strengthunits[static_cast<int>(e.time)]);
        }
    } catch (...) {
        line[0] = 0;
    }
    SetDlgItemTextA(dialog, IDC_PASSSTRENGTH, line);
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
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(resource), owner, procedure,
                           reinterpret_cast<LPARAM>(&out)) == 1;
}

}  // namespace

bool askpassphrase(Plaintext& out) {
    return run(IDD_PASSPHRASE, entryproc, out, nullptr);
}

bool askpassphrase(Plaintext& out, HWND owner) {
    return run(IDD_PASSPHRASE, entryproc, out, owner);
}

bool asknewpassphrase(Plaintext& out) {
    return run(IDD_NEWPASSPHRASE, newproc, out, nullptr);
}

bool asknewpassphrase(Plaintext& out, HWND owner) {
    return run(IDD_NEWPASSPHRASE, newproc, out, owner);
}
