// Small owners of the operating-system handles that lifecycle/ and ui/ hold: the one owner shape
// of container/win32/handleowner.h (files and kernel handles), and the program's other kinds.
#pragma once

#include <windows.h>

#include "../container/win32/handleowner.h"

// Filled only when the registry call returns ERROR_SUCCESS.
using UniqueKey = HandleOwner<NullHandleKind<HKEY, RegCloseKey>>;
// WM_SETFONT does not take the font over: its owner must outlive every control using it.
using UniqueFont = HandleOwner<NullHandleKind<HFONT, DeleteObject>>;
// A menu attached to a window dies with the window; only a detached menu needs an owner.
using UniqueMenu = HandleOwner<NullHandleKind<HMENU, DestroyMenu>>;
