// The remembered settings, the editor font made from two of them, and the font dialog that picks
// them.
#pragma once

#include <windows.h>

#include <string>

#include "../lifecycle/handles.h"

// What the program remembers for the current user, under HKEY_CURRENT_USER\Software\Quorvel\
// Hushpad, one value each (fontsettings.cpp has the table of names, types and defaults):
// "fontface" (REG_SZ, "Courier New"), "fontsize" (10), "wordwrap" (1), "statusbar" (1), "zoom"
// (100, in percent), "clearclipboard" (1), "idlelock" (0, seconds), "capturehidden" (1),
// "language" (0: automatic, else the LANGID chosen in the Help menu).
enum class Setting {
    fontface,
    fontsize,
    wordwrap,
    statusbar,
    zoom,
    clearclipboard,
    idlelock,
    capturehidden,
    language
};
// A setting's value: number for a REG_DWORD, text for a REG_SZ.
struct SettingValue {
    DWORD number = 0;
    std::wstring text;
};

// The stored value of which, or its default when it is missing, unreadable or of another type
// (the font's size is read whatever its type, as long as it fits in four bytes);
// a text that does not fit in 31 characters (a font face no LOGFONT can hold) counts as missing.
SettingValue readsetting(Setting which);
// Stores value (its number or its text, as the setting's type says), creating the key when
// needed; nothing is stored and nothing is said when the key cannot be made. A text must be at
// most 31 characters.
void writesetting(Setting which, const SettingValue& value);

// The font's two settings through readsetting and writesetting. Both outputs are always written.
void readfontsettings(std::wstring& face, int& size);
void writefontsettings(const std::wstring& face, int size);

// The dots per inch window is shown at: GetDpiForWindow where the system has it (Windows 10),
// otherwise, and for a null window, the screen's LOGPIXELSY (the DPI of the whole session).
UINT windowdpi(HWND window);

// The LOGFONT height for points at dpi: -MulDiv(points, dpi, 72).
int fontheight(UINT dpi, int points);

// A regular, fixed-pitch, TrueType-only font of face at points for a window shown at dpi; empty
// when the font cannot be made.
UniqueFont makeeditorfont(const std::wstring& face, int points, UINT dpi);

// Runs the font dialog, owned by owner, opened on the stored face and size. On OK writes the
// chosen face and the chosen size in whole points (truncated: 10.5 gives 10) and returns true;
// on Cancel or failure returns false and leaves face and size alone. Bold or italic picked in
// the dialog is not reported: the editor font is always regular.
bool pickfont(HWND owner, std::wstring& face, int& size);
