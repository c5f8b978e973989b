// Hiding the program's windows from screen capture: on Windows 10 version 2004 (build 19041) and
// later a window can ask to be left out of screenshots, recordings and screen sharing
// (WDA_EXCLUDEFROMCAPTURE). The setting is on by default, remembered for the user
// ("capturehidden" beside the font); earlier systems are left alone, since the older affinity
// would show the window black rather than leave it out.
#pragma once

#include <windows.h>

// Whether the system can leave a window out of capture: build 19041 or later, and user32 has
// SetWindowDisplayAffinity.
bool capturehidingsupported();

// The setting as stored (default on).
bool capturehidden();

// Starts applying the setting to every top-level window of the calling thread as it is
// activated (the main window, the passphrase prompts, the Find dialog, the message boxes).
// Once per thread; nothing on an unsupported system.
void hidewindowsfromcapture();

// Stores the setting and applies it at once to every top-level window of
// the calling thread. On an unsupported system only the stored setting changes.
void setcapturehidden(bool on);

// Applies the setting to window, a top-level window of this process. False when the system
// refused or does not support it (Wine, older Windows): the window is then as it was.
bool applycapturesetting(HWND window);
