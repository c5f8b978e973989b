// The remembered settings (one table, one pair of functions), the editor font and the font
// dialog.
#include "fontsettings.h"

#include <commdlg.h>

#include <cwchar>

#include "../lifecycle/handles.h"

namespace {

const wchar_t settingskey[] = L"Software\\Quorvel\\Hushpad";

struct SettingRow {
    Setting which;
    const wchar_t* name;
    DWORD type;           // REG_DWORD or REG_SZ
    DWORD number;         // the default of a number
    const wchar_t* text;  // the default of a text
    // A number read whatever type the registry gives it, as long as it fits in four bytes: the
    // font's size has always been read that way, and a value some tool stored as REG_BINARY
    // must keep its meaning.
    bool anytype;
};

// Every setting the program remembers. A new one is a row here and its name in Setting.
const SettingRow settingrows[] = {
    {Setting::fontface, L"fontface", REG_SZ, 0, L"Courier New", false},
    {Setting::fontsize, L"fontsize", REG_DWORD, 10, nullptr, true},
    {Setting::wordwrap, L"wordwrap", REG_DWORD, 1, nullptr, false},
    {Setting::statusbar, L"statusbar", REG_DWORD, 1, nullptr, false},
    {Setting::zoom, L"zoom", REG_DWORD, 100, nullptr, false},
    {Setting::clearclipboard, L"clearclipboard", REG_DWORD, 1, nullptr, false},
    {Setting::idlelock, L"idlelock", REG_DWORD, 0, nullptr, false},
    {Setting::capturehidden, L"capturehidden", REG_DWORD, 1, nullptr, false},
    {Setting::language, L"language", REG_DWORD, 0, nullptr, false},
};

const SettingRow& rowof(Setting which) {
    for (const SettingRow& row : settingrows)
        if (row.which == which) return row;
    return settingrows[0];
}

}  // namespace

SettingValue readsetting(Setting which) {
    const SettingRow& row = rowof(which);
    SettingValue value{row.number, row.text ? row.text : L""};
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, settingskey, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return value;
    UniqueKey key(opened);
    DWORD type = 0;
    if (row.type == REG_DWORD) {
        DWORD number = 0, length = sizeof number;
        if (RegQueryValueExW(key.get(), row.name, nullptr, &type, reinterpret_cast<BYTE*>(&number),
                             &length) == ERROR_SUCCESS &&
            (row.anytype || (type == REG_DWORD && length == sizeof number)))
            value.number = number;
        return value;
    }
    // LOGFONT's face field holds 32 characters with the terminator: anything longer could never
    // be selected, so it counts as missing. The stored value need not end with a zero, hence the
    // search for one inside what was returned. A value an earlier version stored through the ANSI
    // call reads the same: the registry keeps every string in UTF-16.
    wchar_t buffer[LF_FACESIZE];
    DWORD length = sizeof buffer;
    if (RegQueryValueExW(key.get(), row.name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                         &length) == ERROR_SUCCESS &&
        std::wmemchr(buffer, 0, length / sizeof(wchar_t)) != nullptr)
        value.text = buffer;
    return value;
}

void writesetting(Setting which, const SettingValue& value) {
    const SettingRow& row = rowof(which);
    HKEY created = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, settingskey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &created, nullptr) != ERROR_SUCCESS)
        return;
    UniqueKey key(created);
    if (row.type == REG_DWORD)
        RegSetValueExW(key.get(), row.name, 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&value.number), sizeof value.number);
    else
        RegSetValueExW(key.get(), row.name, 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(value.text.c_str()),
                       static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t)));
}

void readfontsettings(std::wstring& face, int& size) {
    face = readsetting(Setting::fontface).text;
    // The size is used as stored, without a range check.
    size = static_cast<int>(readsetting(Setting::fontsize).number);
}

void writefontsettings(const std::wstring& face, int size) {
    writesetting(Setting::fontface, {0, face});
    writesetting(Setting::fontsize, {static_cast<DWORD>(size), L""});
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
    return UniqueFont(CreateFontW(fontheight(dpi, points), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                  DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS,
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
