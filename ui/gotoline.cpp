// Go To: the line-number dialog and the caret's move to the start of that line. Lines are the
// text's own (one per line break), never the rows word wrap makes, so the control's line
// messages, which count rows, are not used.
#include <windows.h>
#include <richedit.h>

#include "../container/plaintext.h"
#include "../lifecycle/messages.h"
#include "language.h"
#include "mainwindow.h"
#include "resource.h"

namespace {

// The control's text as UTF-16 with a bare CR for each line break, so that an index into it is a
// position of the control.
void positiontext(HWND editor, Plaintext& wide) {
    GETTEXTLENGTHEX count{GTL_NUMCHARS | GTL_PRECISE, 1200};
    auto length = static_cast<uint32_t>(
        SendMessageW(editor, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&count), 0));
    // Room for the terminator and the final paragraph mark.
    wide.resize((length + 2) * 2);
    GETTEXTEX how{static_cast<DWORD>(wide.size()), GT_DEFAULT, 1200, nullptr, nullptr};
    auto copied =
        static_cast<uint32_t>(SendMessageW(editor, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&how),
                                           reinterpret_cast<LPARAM>(wide.data())));
    // The final paragraph mark is not text.
    wide.resize((copied < length ? copied : length) * 2);
}

struct GotoRequest {
    long line;  // in: the caret's line; out: the chosen one
    long last;  // the number of lines
};

// The edit's number when it is all digits and names one of the lines; 0 otherwise.
long chosenline(HWND dialog, long last) {
    wchar_t digits[16] = L"";
    const UINT room = sizeof digits / sizeof *digits;
    UINT n = GetDlgItemTextW(dialog, IDC_GOTOLINE, digits, room);
    // A number that does not fit in the buffer is beyond every note's last line.
    if (n == 0 || n >= room - 1) return 0;
    long value = 0;
    for (UINT i = 0; i < n; ++i) {
        if (digits[i] < L'0' || digits[i] > L'9') return 0;
        value = value * 10 + (digits[i] - L'0');
        if (value > last) return 0;
    }
    return value;
}

INT_PTR CALLBACK gotoproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lparam);
        auto request = reinterpret_cast<GotoRequest*>(lparam);
        wchar_t digits[16];
        wsprintfW(digits, L"%ld", request->line);  // at most 11 characters
        SetDlgItemTextW(dialog, IDC_GOTOLINE, digits);
        HWND edit = GetDlgItem(dialog, IDC_GOTOLINE);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        SetFocus(edit);
        return FALSE;  // the focus is set
    }
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK) {
            auto request = reinterpret_cast<GotoRequest*>(GetWindowLongPtrW(dialog, DWLP_USER));
            long line = chosenline(dialog, request->last);
            if (line == 0) {
                // The dialog stays, with the entry selected for a new one.
                MessageBoxW(dialog, text::linerange, text::caption, MB_OK | MB_ICONWARNING);
                HWND edit = GetDlgItem(dialog, IDC_GOTOLINE);
                SendMessageW(edit, EM_SETSEL, 0, -1);
                SetFocus(edit);
                return TRUE;
            }
            request->line = line;
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wparam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

void MainWindow::ongoto() {
    Plaintext wide;
    positiontext(editorcontrol, wide);
    auto units = reinterpret_cast<const wchar_t*>(wide.data());
    long count = static_cast<long>(wide.size() / 2);
    CHARRANGE selection{};
    SendMessageW(editorcontrol, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    GotoRequest request{1, 1};
    for (long i = 0; i < count; ++i) {
        if (units[i] != L'\r') continue;
        if (i < selection.cpMin) ++request.line;
        ++request.last;
    }
    if (dialogbox(IDD_GOTO, window, gotoproc, reinterpret_cast<LPARAM>(&request)) != 1) return;
    long start = 0;
    for (long line = 1; line < request.line && start < count; ++start)
        if (units[start] == L'\r') ++line;
    SendMessageW(editorcontrol, EM_SETSEL, start, start);
    SendMessageW(editorcontrol, EM_SCROLLCARET, 0, 0);
}
