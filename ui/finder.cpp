// The Find component: the modeless Find dialog and the search steps through the editor.
#include "finder.h"

#include "../lifecycle/startup.h"

Finder& Finder::instance()
{
    static Finder finder;
    return finder;
}

Finder::Finder()
{
    request.lStructSize = sizeof request;
    request.hInstance = GetModuleHandleA(nullptr);
    request.Flags = FR_DOWN;
    request.lpstrFindWhat = what;
    request.wFindWhatLen = sizeof what;
    request.lpstrReplaceWith = replacewith;
    request.wReplaceWithLen = sizeof replacewith;
    search.lpstrText = what;
    search.chrg.cpMax = -1;
}

void Finder::open(HWND owner, HWND editor, LONG start)
{
    request.hwndOwner = owner;
    target = editor;
    if (dialog)
        DestroyWindow(dialog);
    search.chrgText.cpMin = 0;
    search.chrgText.cpMax = 0;
    search.chrg.cpMin = start;
    search.chrg.cpMax = -1;
    request.Flags &= ~FR_DIALOGTERM;
    dialog = FindTextA(&request);
}

LONG Finder::findnext()
{
    if (!target)
        return -1;
    LONG found = static_cast<LONG>(SendMessageA(target, EM_FINDTEXTEX, request.Flags & 7,
                                                reinterpret_cast<LPARAM>(&search)));
    search.chrg.cpMin = search.chrgText.cpMax != -1 ? search.chrgText.cpMax : 0;
    search.chrg.cpMax = -1;
    return found;
}

CHARRANGE Finder::match() const
{
    return search.chrgText;
}

bool Finder::ready() const
{
    return target != nullptr;
}

bool Finder::isfindmessage(UINT message)
{
    if (message == 0 || message != startupstate.findmessage)
        return false;
    if (request.Flags & FR_DIALOGTERM) {
        dialog = nullptr;
        return false;
    }
    return true;
}

bool Finder::dialogmessage(MSG* message)
{
    return dialog && IsDialogMessageA(dialog, message);
}

DWORD Finder::flags() const
{
    return request.Flags;
}
