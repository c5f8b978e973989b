// The stored editor font settings, the editor font and the font dialog.
#include "fontsettings.h"

#include <commdlg.h>

#include <cstring>

#include "../lifecycle/handles.h"

namespace {

const char settingskey[] = "Software\\Quorvel\\Hushpad";
const char defaultface[] = "Courier New";
const int defaultsize = 10;

}  // namespace

void readfontsettings(std::string& face, int& size) {
    face = defaultface;
    size = defaultsize;
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, settingskey, 0, KEY_READ, &opened) != ERROR_SUCCESS) {
        return;
    }
    UniqueKey key(opened);
    // LOGFONT's face field holds 32 bytes with the terminator: anything longer could never be
    // selected, so it counts as missing. The stored bytes need not end with a zero, hence the
    // search for one inside what was returned.
    char buffer[LF_FACESIZE];
    DWORD length = sizeof buffer;
    if (RegQueryValueExA(key.get(), "fontface", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                         &length) == ERROR_SUCCESS &&
        std::memchr(buffer, 0, length) != nullptr) {
        face = buffer;
    }
    DWORD points = 0;
    length = sizeof points;
    if (RegQueryValueExA(key.get(), "fontsize", nullptr, nullptr, reinterpret_cast<BYTE*>(&points),
                         &length) == ERROR_SUCCESS) {
        size = static_cast<int>(points);
    }
}

void writefontsettings(const std::string& face, int size) {
    HKEY created = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, settingskey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &created, nullptr) != ERROR_SUCCESS) {
        return;
    }
    UniqueKey key(created);
    RegSetValueExA(key.get(), "fontface", 0, REG_SZ, reinterpret_cast<const BYTE*>(face.c_str()),
                   static_cast<DWORD>(face.size() + 1));
    DWORD points = static_cast<DWORD>(size);
    RegSetValueExA(key.get(), "fontsize", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&points),
                   sizeof points);
}

DWORD readsetting(const char* name, DWORD fallback) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, settingskey, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return fallback;
    UniqueKey key(opened);
    DWORD type = 0, value = 0, length = sizeof value;
    if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                         &length) != ERROR_SUCCESS ||
        type != REG_DWORD || length != sizeof value)
        return fallback;
    return value;
}

void writesetting(const char* name, DWORD value) {
    HKEY created = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, settingskey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &created, nullptr) != ERROR_SUCCESS)
        return;
    UniqueKey key(created);
    RegSetValueExA(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
}

int fontheight(HWND window, int points) {
    UniqueWindowDC dc(WindowDC{window, GetDC(window)});
    return -MulDiv(points, GetDeviceCaps(dc.get().dc, LOGPIXELSY), 72);
}

UniqueFont makeeditorfont(const std::string& face, int points) {
    return UniqueFont(CreateFontA(fontheight(nullptr, points), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                                  FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS,
                                  DEFAULT_QUALITY, FIXED_PITCH | FF_DONTCARE, face.c_str()));
}

bool pickfont(HWND owner, std::string& face, int& size) {
    LOGFONTA font = {};
    CHOOSEFONTA choice = {};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = owner;
    choice.lpLogFont = &font;
    // The vertical forms ("@" before the face) lie on their side in a horizontal editor.
    choice.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_NOVERTFONTS;

    // The dialog opens on what is stored, not on the editor's current font, so a choice that could
    // not be stored shows up as such the next time.
    std::string storedface;
    int storedsize = 0;
    readfontsettings(storedface, storedsize);
    font.lfHeight = fontheight(owner, storedsize);
    std::strncpy(font.lfFaceName, storedface.c_str(), LF_FACESIZE - 1);

    if (!ChooseFontA(&choice)) return false;
    face = font.lfFaceName;
    size = choice.iPointSize / 10;
    return true;
}
