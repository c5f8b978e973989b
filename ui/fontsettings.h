// The editor font: its face and size remembered for the current user in the registry, the font
// made from them, and the font dialog that picks them.
#pragma once

#include <windows.h>

#include <string>

#include "../lifecycle/handles.h"

// Reads "fontface" and "fontsize" from HKEY_CURRENT_USER\Software\Quorvel\Hushpad. Each value
// that is missing or unreadable gives its default, "Courier New" and 10; a face that does not
// fit in 31 characters counts as missing. The size is used as stored, without a range check.
// Both outputs are always written.
void readfontsettings(std::wstring& face, int& size);

// Stores both values in that key, creating it when needed. face must be at most 31 characters.
// When the key cannot be created nothing is stored and nothing is said.
void writefontsettings(const std::wstring& face, int size);

// A REG_DWORD value of that key (the other remembered settings: view, clipboard); fallback when
// it is missing, unreadable or of another type.
DWORD readsetting(const wchar_t* name, DWORD fallback);
// Stores value under name in that key, creating the key when needed; nothing is said when that
// fails.
void writesetting(const wchar_t* name, DWORD value);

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
