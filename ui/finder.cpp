// The Find component: the modeless Find dialog and the search steps through the editor.
#include "finder.h"

#include "../lifecycle/startup.h"

Finder& Finder::instance() {
    static Finder finder;
    return finder;
}

Finder::Finder() {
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

void Finder::open(HWND owner, HWND editor, const CHARRANGE& selection) {
    request.hwndOwner = owner;
    target = editor;
    if (dialog) DestroyWindow(dialog);
    search.chrgText.cpMin = 0;
    search.chrgText.cpMax = 0;
    downfrom = selection.cpMin;
    upfrom = selection.cpMax;
    request.Flags &= ~FR_DIALOGTERM;
    dialog = FindTextA(&request);
}

LONG Finder::findnext() {
    if (!target) return -1;
    bool down = (request.Flags & FR_DOWN) != 0;
    if (down) {
        search.chrg.cpMin = downfrom;
        search.chrg.cpMax = -1;
    } else {
        // An upward search runs from cpMin back to cpMax and wants a real position to start at.
        GETTEXTLENGTHEX count{GTL_NUMCHARS, 1200};
        LONG end = static_cast<LONG>(
            SendMessageA(target, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&count), 0));
        search.chrg.cpMin = upfrom == -1 || upfrom > end ? end : upfrom;
        search.chrg.cpMax = 0;
    }
    LONG found = static_cast<LONG>(
        SendMessageA(target, EM_FINDTEXTEX, request.Flags & 7, reinterpret_cast<LPARAM>(&search)));
    if (found == -1) {
        downfrom = 0;
        upfrom = -1;
    } else {
        downfrom = search.chrgText.cpMax;
        upfrom = search.chrgText.cpMin;
    }
    return found;
}

CHARRANGE Finder::match() const {
    return search.chrgText;
}

bool Finder::ready() const {
    return target != nullptr;
}

bool Finder::isfindmessage(UINT message) {
    if (message == 0 || message != startupstate.findmessage) return false;
    if (request.Flags & FR_DIALOGTERM) {
        dialog = nullptr;
        return false;
    }
    return true;
}

bool Finder::dialogmessage(MSG* message) {
    return dialog && IsDialogMessageA(dialog, message);
}

DWORD Finder::flags() const {
    return request.Flags;
}
