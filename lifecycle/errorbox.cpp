// The error box.
#include "errorbox.h"

#include <windows.h>

#include "messages.h"

void showerror(const wchar_t* message) {
    MessageBoxW(nullptr, message, text::errorcaption, MB_OK | MB_ICONEXCLAMATION);
}
