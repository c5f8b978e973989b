// The error box: how every part of the program tells the user that something failed, before the
// main window exists, while it stands and after it is gone.
#pragma once

// MessageBoxW without owner, caption "Hushpad::error", OK and exclamation icon.
void showerror(const wchar_t* text);
