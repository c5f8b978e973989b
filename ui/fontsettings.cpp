// The stored editor font settings, the editor font and the font dialog.
#include "fontsettings.h"

#include <commdlg.h>

#include <cwchar>

#include "../lifecycle/handles.h"

namespace {

const wchar_t settingskey[] = L"Software\\Quorvel\\Hushpad";
const wchar_t defaultface[] = L"Courier New";
const int defaultsize = 10;

}  // namespace

void readfontsettings(std::wstring& face, int& size) {
    face = defaultface;
    size = defaultsize;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, settingskey, 0, KEY_READ, &opened) != ERROR_SUCCESS) {
        return;
    }
    UniqueKey key(opened);
    // LOGFONT's face field holds 32 characters with the terminator: anything longer could never
    // be selected, so it counts as missing. The stored value need not end with a zero, hence the
    // search for one inside what was returned. A value an earlier version stored through the ANSI
    // call reads the same: the registry keeps every string in UTF-16.
    wchar_t buffer[LF_FACESIZE];
    DWORD length = sizeof buffer;
    if (RegQueryValueExW(key.get(), L"fontface", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                         &length) == ERROR_SUCCESS &&
        std::wmemchr(buffer, 0, length / sizeof(wchar_t)) != nullptr) {
        face = buffer;
    }
    DWORD points = 0;
    length = sizeof points;
    if (RegQueryValueExW(key.get(), L"fontsize", nullptr, nullptr, reinterpret_cast<BYTE*>(&points),
                         &length) == ERROR_SUCCESS) {
        size = static_cast<int>(points);
    }
}

void writefontsettings(const std::wstring& face, int size) {
    HKEY created = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, settingskey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &created, nullptr) != ERROR_SUCCESS) {
        return;
    }
    UniqueKey key(created);
    RegSetValueExW(key.get(), L"fontface", 0, REG_SZ, reinterpret_cast<const BYTE*>(face.c_str()),
                   static_cast<DWORD>((face.size() + 1) * sizeof(wchar_t)));
    DWORD points = static_cast<DWORD>(size);
    RegSetValueExW(key.get(), L"fontsize", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&points),
                   sizeof points);
}

DWORD readsetting(const wchar_t* name, DWORD fallback) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, settingskey, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return fallback;
    UniqueKey key(opened);
    DWORD type = 0, value = 0, length = sizeof value;
    if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                         &length) != ERROR_SUCCESS ||
        type != REG_DWORD || length != sizeof value)
        return fallback;
    return value;
}

void writesetting(const wchar_t* name, DWORD value) {
    HKEY created = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, settingskey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &created, nullptr) != ERROR_SUCCESS)
        return;
    UniqueKey key(created);
    RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
}

UINT windowdpi(HWND window) {
    // Looked up, not linked: Windows 7 and 8 have no such function and would refuse to start.
    using DpiForWindow = UINT(WINAPI*)(HWND);
    static const auto dpiforwindow = reinterpret_cast<DpiForWindow>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (window && dpiforwindow) {
        UINT dpi = dpiforwindow(window);
        if (dpi) return dpi;
    }
    UniqueWindowDC dc(WindowDC{nullptr, GetDC(nullptr)});
    return static_cast<UINT>(GetDeviceCaps(dc.get().dc, LOGPIXELSY));
}

int fontheight(UINT dpi, int points) {
    return -MulDiv(points, static_cast<int>(dpi), 72);
}

UniqueFont makeeditorfont(const std::wstring& face, int points, UINT dpi) {
    return UniqueFont(CreateFontW(fontheight(dpi, points), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                                  FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS,
                                  DEFAULT_QUALITY, FIXED_PITCH | FF_DONTCARE, face.c_str()));
}

bool pickfont(HWND owner, std::wstring& face, int& size) {
    LOGFONTW font = {};
    CHOOSEFONTW choice = {};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = owner;
    choice.lpLogFont = &font;
    // The vertical forms ("@" before the face) lie on their side in a horizontal editor.
    choice.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_NOVERTFONTS;

    // The dialog opens on what is stored, not on the editor's current font, so a choice that could
    // not be stored shows up as such the next time.
    std::wstring storedface;
    int storedsize = 0;
    readfontsettings(storedface, storedsize);
    // The dialog turns the height into points at the screen's DPI, whatever the owner's is.
    font.lfHeight = fontheight(windowdpi(nullptr), storedsize);
    std::wcsncpy(font.lfFaceName, storedface.c_str(), LF_FACESIZE - 1);

    if (!ChooseFontW(&choice)) return false;
    face = font.lfFaceName;
    size = choice.iPointSize / 10;
    return true;
}
