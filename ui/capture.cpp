// The screen-capture setting and the system's display affinity.
#include "capture.h"

#include "fontsettings.h"

namespace {

// winuser.h of older SDKs lacks it; its value is fixed by the system.
const DWORD excludefromcapture = 0x11;
const DWORD firstbuild = 19041;

using AffinityCall = BOOL(WINAPI*)(HWND, DWORD);
using VersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);

// GetVersionEx is told a lie by the compatibility layer without a manifest entry for the
// system; RtlGetVersion reports what runs.
DWORD systembuild() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto version = ntdll ? reinterpret_cast<VersionCall>(
                               reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                         : nullptr;
    if (!version) return 0;
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (version(&info) != 0) return 0;
    return info.dwMajorVersion > 10 ||
                   (info.dwMajorVersion == 10 && info.dwBuildNumber >= firstbuild)
               ? info.dwBuildNumber
               : 0;
}

AffinityCall affinitycall() {
    static AffinityCall call = [] {
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        if (!user32 || systembuild() == 0) return AffinityCall(nullptr);
        return reinterpret_cast<AffinityCall>(
            reinterpret_cast<void*>(GetProcAddress(user32, "SetWindowDisplayAffinity")));
    }();
    return call;
}

bool istoplevel(HWND window) {
    return (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) == 0;
}

LRESULT CALLBACK activationhook(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_ACTIVATE) {
        HWND window = reinterpret_cast<HWND>(wparam);
        if (istoplevel(window)) applycapturesetting(window);
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

BOOL CALLBACK applytothread(HWND window, LPARAM) {
    applycapturesetting(window);
    return TRUE;
}

}  // namespace

bool capturehidingsupported() {
    return affinitycall() != nullptr;
}

bool capturehidden() {
    // Read each time: another process of the program may have turned it since.
    return readsetting(Setting::capturehidden).number != 0;
}

void hidewindowsfromcapture() {
    if (!capturehidingsupported()) return;
    // The hook lives as long as the thread; the system removes it with the thread.
    static thread_local HHOOK hook =
        SetWindowsHookExW(WH_CBT, activationhook, nullptr, GetCurrentThreadId());
    (void)hook;
}

void setcapturehidden(bool on) {
    writesetting(Setting::capturehidden, {on ? 1u : 0u, L""});
    if (capturehidingsupported()) EnumThreadWindows(GetCurrentThreadId(), applytothread, 0);
}

bool applycapturesetting(HWND window) {
    AffinityCall call = affinitycall();
    return call && call(window, capturehidden() ? excludefromcapture : WDA_NONE) != FALSE;
}
