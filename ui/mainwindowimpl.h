// MainWindowImpl: the body of a MainWindow, shared by the window code, the editor code and the
// file commands.
#pragma once

#include <windows.h>

#include "../lifecycle/document.h"

class MainWindowImpl {
public:
    HWND window = nullptr;
    HWND editor = nullptr;
    // WM_SETFONT does not hand the font over, so the body keeps it alive for as long as the
    // editor shows it and deletes it only once a new one is in place or the editor has let go.
    HFONT font = nullptr;
    Document* document = nullptr;
};
