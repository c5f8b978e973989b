// Overwriting an edit field's text before it goes.
#include "fields.h"

#include <cwchar>

void overwritefield(HWND field) {
    if (!field) return;
    int n = GetWindowTextLengthW(field);
    if (n <= 0) return;
    // In pieces from the stack, so that running out of memory cannot stop it.
    wchar_t blanks[256];
    std::wmemset(blanks, L' ', 255);
    blanks[255] = L'\0';
    if (n < 255) {
        blanks[n] = L'\0';
        SetWindowTextW(field, blanks);
    } else {
        // Select everything and write over it one piece at a time: the first piece takes the
        // selection's place, the rest go after it, all inside the old text's buffer.
        SendMessageW(field, EM_SETSEL, 0, -1);
        for (int done = 0; done < n; done += 255) {
            int piece = n - done < 255 ? n - done : 255;
            blanks[piece] = L'\0';
            SendMessageW(field, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(blanks));
            blanks[piece] = L' ';
        }
    }
    SetWindowTextW(field, L"");
}
