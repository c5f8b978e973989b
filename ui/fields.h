// Edit fields that held a secret or note text: what the program can do about the copy the system
// keeps in the field itself.
#pragma once

#include <windows.h>

// Writes blanks over the field's characters and then empties it. The edit control keeps its text
// in one buffer that it only ever grows, and a replacement of the same length is written into it
// in place, so the text does not stay behind in memory the control frees. Nothing for a null or
// empty field.
void overwritefield(HWND field);
