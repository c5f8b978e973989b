// MainWindow: the program's one top-level window. Owns the window, the rich-edit editor, the
// editor font and the Document; turns messages, commands, editor notifications, find
// notifications and dropped files into the editor's operations.
#pragma once

#include <windows.h>

#include "../container/plaintext.h"
#include "../lifecycle/document.h"

class MainWindowImpl;

class MainWindow {
public:
    // Takes ownership of document (the caller's pointer is set to null), creates, fills and shows
    // the window. Throws std::runtime_error when the class or window cannot be made.
    explicit MainWindow(Document*& document);
    // Releases the editor font and deletes the document.
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND handle() const;
    // Title "Hushpad version 1.40: <name or the document's path>[ [read-only]]".
    void settitle(const char* name);

private:
    MainWindowImpl* impl;
};
