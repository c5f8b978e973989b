// The idle lock: after a stored time without keyboard or mouse input to the program's windows,
// an unmodified note is wiped from the window and from memory until its passphrase is entered
// again (MainWindow::lock, lock.cpp). Here: the stored time, the watch on input, and the test
// for a modal loop that keeps the lock away.
#pragma once

#include <windows.h>

// "idlelock" beside the font: seconds without input before the note locks; 0 (the default) is
// off. Any number of seconds is honoured, not only the menu's.
DWORD idlelockseconds();
void setidlelockseconds(DWORD seconds);

// Starts noting the keyboard and mouse input that any window of the calling thread retrieves,
// in its own loop or a modal one (a mouse move counts only when the cursor has moved). Once per
// thread. Input to other programs never counts.
void watchinput();
// GetTickCount at the last such input, or at watchinput when there has been none.
DWORD lastinput();

// Whether a modal dialog, message box or menu of the calling thread is open over main: main is
// disabled, or another visible top-level window of the thread is not owned by main (a box
// without owner, a menu). The modeless Find dialog is owned by main and does not count.
bool modalopen(HWND main);
