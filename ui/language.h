// The language of the user interface: the user's choice, remembered beside the other settings,
// and the menus and dialogs loaded in the language the texts speak (lifecycle/texts.h).
#pragma once

#include <windows.h>

#include "../lifecycle/handles.h"

// The remembered choice (Setting::language: a LANGID; 0 or missing: automatic).
LANGID languagechoice();
// Applies the remembered choice: texts, menus and dialogs from now on follow it.
void applylanguagechoice();
// Remembers choice (0: automatic) and applies it.
void setlanguagechoice(LANGID choice);

// Menu id (IDR_MAINMENU, IDR_CONTEXTMENU) in the current language; empty when there is none. A
// menu attached to a window is destroyed with it: release it to the window.
UniqueMenu loadmenu(int id);
// DialogBoxParamW and CreateDialogParamW for dialog id in the current language (the plain calls
// cannot choose the language: they take the thread's). -1 or null when there is none.
INT_PTR dialogbox(int id, HWND owner, DLGPROC procedure, LPARAM parameter);
HWND createdialog(int id, HWND owner, DLGPROC procedure, LPARAM parameter);
