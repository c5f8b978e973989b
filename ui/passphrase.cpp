// The passphrase dialogs' procedures and the reading of an edit control into a Plaintext.
#include "passphrase.h"

#include <windows.h>

#include <new>

#include "../lifecycle/startup.h"
#include "resource.h"

namespace {

// n characters of the control and the terminating zero, straight into the buffer's block.
void readedit(HWND dialog, int id, Plaintext& out) {
    HWND edit = GetDlgItem(dialog, id);
    int n = GetWindowTextLengthA(edit);
    out.resize(static_cast<uint32_t>(n) + 1);
    UINT copied = GetDlgItemTextA(dialog, id, reinterpret_cast<char*>(out.data()), n + 1);
    // The length query may count more than the text holds; the stored form is exactly the
    // characters and one zero byte.
    out.resize(static_cast<uint32_t>(copied) + 1);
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
            // No exception may unwind through the system's dialog code; without memory for
            // the passphrase the entry ends as if cancelled.
            try {
                confirm(dialog);
            } catch (const std::bad_alloc&) {
                EndDialog(dialog, 0);
            }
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

void confirmentry(HWND dialog) {
    readedit(dialog, IDC_PASSPHRASE1, target(dialog));
    EndDialog(dialog, 1);
}

void confirmnew(HWND dialog) {
    Plaintext first;
    Plaintext second;
    readedit(dialog, IDC_PASSPHRASE1, first);
    readedit(dialog, IDC_PASSPHRASE2, second);
    if (!Plaintext::equals(first, second)) {
        showerror("Passphrases don't match");
        return;
    }
    target(dialog).swap(first);
    EndDialog(dialog, 1);
}

INT_PTR CALLBACK entryproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    return common(dialog, message, wparam, lparam, confirmentry);
}

INT_PTR CALLBACK newproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    return common(dialog, message, wparam, lparam, confirmnew);
}

bool run(int resource, DLGPROC procedure, Plaintext& out) {
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(resource), nullptr,
                           procedure, reinterpret_cast<LPARAM>(&out)) == 1;
}

}  // namespace

bool askpassphrase(Plaintext& out) {
    return run(IDD_PASSPHRASE, entryproc, out);
}

bool asknewpassphrase(Plaintext& out) {
    return run(IDD_NEWPASSPHRASE, newproc, out);
}
