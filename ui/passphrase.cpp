// The passphrase dialogs' procedures and the reading of an edit control into a Plaintext.
#include "passphrase.h"

#include "../container/passphraseforms.h"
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
    openingforms(wide, GetACP(), forms);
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
    if (!passphraseform(first, GetACP(), FormRule::exact, bytes)) {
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
