// The yardstick for Hushpad's start and open: the least a RichEdit program can do. It shows a
// window (Unicode, as Hushpad's) holding an empty RichEdit20W set up like Hushpad's editor and,
// started with "-open ascii|chinese <length>" or "-open token <length> <matches>", streams that
// benchmark note (benchtext.h) into it when the driver posts WM_APP. Started with -dlls it first
// loads the other system libraries Hushpad imports, to tell their cost apart from Hushpad's own.
#include <windows.h>
#include <richedit.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "benchtext.h"

namespace {

const wchar_t classname[] = L"UiBench::baseline";

struct Source {
    const std::wstring* text;
    size_t offset;  // in bytes
};

// The note as the main window holds it before the first WM_APP; empty without -open.
std::wstring note;
HWND editor = nullptr;

DWORD CALLBACK streamfrom(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
    auto source = reinterpret_cast<Source*>(cookie);
    size_t total = source->text->size() * sizeof(wchar_t);
    size_t count = static_cast<size_t>(wanted) < total - source->offset
                       ? static_cast<size_t>(wanted)
                       : total - source->offset;
    std::memcpy(buffer, reinterpret_cast<const char*>(source->text->data()) + source->offset,
                count);
    source->offset += count;
    *given = static_cast<LONG>(count);
    return 0;
}

LRESULT CALLBACK windowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE: {
        RECT client;
        GetClientRect(window, &client);
        // Hushpad's editor style, mode and limit, so the yardstick does the same work per
        // character and only Hushpad's own steps make the difference.
        editor = CreateWindowExW(0, L"RichEdit20W", nullptr,
                                 WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_WANTRETURN | ES_NOHIDESEL |
                                     ES_AUTOVSCROLL | ES_MULTILINE,
                                 0, 0, client.right, client.bottom, window, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        SendMessageW(editor, EM_SETTEXTMODE, TM_PLAINTEXT, 0);
        SendMessageW(editor, EM_EXLIMITTEXT, 0, uibench::notelength);
        return 0;
    }
    case WM_APP: {
        Source source{&note, 0};
        EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, streamfrom};
        SendMessageW(editor, EM_STREAMIN, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&stream));
        return 0;
    }
    case WM_SIZE:
        MoveWindow(editor, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
        return 0;
    case WM_ACTIVATE:
        SetFocus(editor);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandline, int) {
    if (std::strstr(commandline, "-dlls")) {
        for (const char* name :
             {"advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "shell32.dll"})
            if (!LoadLibraryA(name)) return 1;
    }
    if (!LoadLibraryA("RichEd20.DLL")) return 1;
    // Made before the window shows, so it stays out of the driver's measurement.
    for (int i = 1; i + 2 < __argc; ++i) {
        if (std::strcmp(__argv[i], "-open") != 0) continue;
        const char* kind = __argv[i + 1];
        int length = std::atoi(__argv[i + 2]);
        if (std::strcmp(kind, "token") == 0)
            note = uibench::tokentext(length, i + 3 < __argc ? std::atoi(__argv[i + 3]) : 0);
        else
            note = uibench::notetext(length, std::strcmp(kind, "chinese") == 0
                                                 ? uibench::Script::chinese
                                                 : uibench::Script::ascii);
    }

    WNDCLASSEXW record = {};
    record.cbSize = sizeof record;
    record.style = CS_HREDRAW | CS_VREDRAW;
    record.lpfnWndProc = windowproc;
    record.hInstance = instance;
    record.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    record.lpszClassName = classname;
    if (!RegisterClassExW(&record)) return 1;
    HWND window =
        CreateWindowExW(WS_EX_OVERLAPPEDWINDOW, classname, L"baseline", WS_OVERLAPPEDWINDOW, 0, 0,
                        480, 320, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    ShowWindow(window, SW_SHOW);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
