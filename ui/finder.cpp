// The Find component: the modeless Find and Replace dialogs, the search steps through the editor
// and the text of Replace All.
#include "finder.h"

#include <cwchar>

#include "../container/os.h"
#include "../lifecycle/startup.h"
#include "fields.h"

namespace {

bool iswordcharacter(wchar_t unit) {
    return unit == L'_' || IsCharAlphaNumericW(unit);
}

}  // namespace

Finder& Finder::instance() {
    static Finder finder;
    return finder;
}

Finder::Finder() {
    request.lStructSize = sizeof request;
    request.hInstance = GetModuleHandleW(nullptr);
    request.Flags = FR_DOWN;
    // Counted in characters: the system reads the lengths so (its documentation says bytes, which
    // would only make it use half).
    request.lpstrFindWhat = what;
    request.wFindWhatLen = sizeof what / sizeof *what;
    request.lpstrReplaceWith = replacewith;
    request.wReplaceWithLen = sizeof replacewith / sizeof *replacewith;
    search.lpstrText = what;
    search.chrg.cpMax = -1;
}

void Finder::open(HWND owner, HWND editor, const CHARRANGE& selection, Dialog which,
                  const wchar_t* prefill) {
    request.hwndOwner = owner;
    target = editor;
    if (dialog) DestroyWindow(dialog);
    dialog = nullptr;
    search.chrgText.cpMin = 0;
    search.chrgText.cpMax = 0;
    downfrom = selection.cpMin;
    upfrom = selection.cpMax;
    if (prefill) {
        std::wcsncpy(what, prefill, sizeof what / sizeof *what - 1);
        what[sizeof what / sizeof *what - 1] = L'\0';
    }
    // The Replace dialog may report its own idea of a direction; the Find dialog shows its own.
    request.Flags = (request.Flags & ~(FR_DIALOGTERM | FR_DOWN)) | (finddown ? FR_DOWN : 0);
    kind = which;
    dialog = which == Dialog::replace ? ReplaceTextW(&request) : FindTextW(&request);
}

void Finder::takefields() {
    if (!dialog) return;
    // The dialogs' controls by their dlgs.h names: edt1, edt2, chx1, chx2, rad2.
    GetDlgItemTextW(dialog, 0x480, what, sizeof what / sizeof *what);
    GetDlgItemTextW(dialog, 0x481, replacewith, sizeof replacewith / sizeof *replacewith);
    DWORD options = 0;
    if (IsDlgButtonChecked(dialog, 0x410) == BST_CHECKED) options |= FR_WHOLEWORD;
    if (IsDlgButtonChecked(dialog, 0x411) == BST_CHECKED) options |= FR_MATCHCASE;
    request.Flags = (request.Flags & ~(FR_WHOLEWORD | FR_MATCHCASE)) | options;
    if (kind == Dialog::find) finddown = IsDlgButtonChecked(dialog, 0x421) == BST_CHECKED;
}

LONG Finder::findnext() {
    takefields();
    return step(kind == Dialog::replace && dialog ? true : finddown);
}

LONG Finder::findprevious() {
    takefields();
    return step(kind == Dialog::replace && dialog ? false : !finddown);
}

LONG Finder::step(bool down) {
    if (!target) return -1;
    if (down) {
        search.chrg.cpMin = downfrom;
        search.chrg.cpMax = -1;
    } else {
        // An upward search runs from cpMin back to cpMax and wants a real position to start at.
        GETTEXTLENGTHEX count{GTL_NUMCHARS, 1200};
        LONG end = static_cast<LONG>(
            SendMessageW(target, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&count), 0));
        search.chrg.cpMin = upfrom == -1 || upfrom > end ? end : upfrom;
        search.chrg.cpMax = 0;
    }
    WPARAM options = (down ? FR_DOWN : 0) | (request.Flags & (FR_WHOLEWORD | FR_MATCHCASE));
    LONG found = static_cast<LONG>(
        SendMessageW(target, EM_FINDTEXTEX, options, reinterpret_cast<LPARAM>(&search)));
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

bool Finder::ismatch(const CHARRANGE& range) const {
    if (!target || !what[0] || range.cpMax <= range.cpMin) return false;
    FINDTEXTEXW within{};
    within.chrg = range;
    within.lpstrText = what;
    WPARAM options = FR_DOWN | (request.Flags & (FR_WHOLEWORD | FR_MATCHCASE));
    LONG found = static_cast<LONG>(
        SendMessageW(target, EM_FINDTEXTEX, options, reinterpret_cast<LPARAM>(&within)));
    return found == range.cpMin && within.chrgText.cpMax == range.cpMax;
}

void Finder::retarget(HWND editor, HWND replacement) {
    if (target == editor) target = replacement;
}

void Finder::continuefrom(LONG position) {
    downfrom = position;
}

const wchar_t* Finder::replacement() const {
    return replacewith;
}

uint32_t Finder::replaceall(const Plaintext& text, Plaintext& out, size_t& from, size_t& to) const {
    const size_t length = std::wcslen(what), withlength = std::wcslen(replacewith);
    auto units = reinterpret_cast<const wchar_t*>(text.data());
    size_t count = text.size() / 2;
    if (length == 0 || count < length) return 0;
    // Without match case both sides are compared lowered; lowering keeps every unit in place, so
    // a match's position in the copy is its position in the text. The copies are note text.
    const wchar_t* haystack = units;
    const wchar_t* needle = what;
    Plaintext lowered, loweredpattern;
    bool matchcase = (request.Flags & FR_MATCHCASE) != 0;
    bool wholeword = (request.Flags & FR_WHOLEWORD) != 0;
    if (!matchcase) {
        lowered.append(text.data(), static_cast<uint32_t>(count * 2));
        CharLowerBuffW(reinterpret_cast<wchar_t*>(lowered.data()), static_cast<DWORD>(count));
        haystack = reinterpret_cast<const wchar_t*>(lowered.data());
        loweredpattern.append(what, static_cast<uint32_t>(length * 2));
        CharLowerBuffW(reinterpret_cast<wchar_t*>(loweredpattern.data()),
                       static_cast<DWORD>(length));
        needle = reinterpret_cast<const wchar_t*>(loweredpattern.data());
    }
    uint32_t replaced = 0;
    size_t copied = 0, at = 0;
    const wchar_t first = needle[0];
    while (at + length <= count) {
        const wchar_t* hit = static_cast<const wchar_t*>(
            std::wmemchr(haystack + at, first, count - length + 1 - at));
        if (!hit) break;
        size_t position = static_cast<size_t>(hit - haystack);
        bool found = std::wmemcmp(hit, needle, length) == 0;
        if (found && wholeword)
            found = (position == 0 || !iswordcharacter(units[position - 1])) &&
                    (position + length == count || !iswordcharacter(units[position + length]));
        if (!found) {
            at = position + 1;
            continue;
        }
        if (replaced == 0) from = copied = position;
        out.append(units + copied, static_cast<uint32_t>((position - copied) * 2));
        out.append(replacewith, static_cast<uint32_t>(withlength * 2));
        ++replaced;
        copied = at = position + length;
    }
    if (replaced) to = copied;
    return replaced;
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
    if (kind == Dialog::find) finddown = (request.Flags & FR_DOWN) != 0;
    // Wine's dialogs fill the record from their fields through the ANSI code page, which turns
    // every character it lacks into '?' or a look-alike; the fields themselves hold the text whole.
    if (dialog) {
        GetDlgItemTextW(dialog, 0x480, what, sizeof what / sizeof *what);
        if (kind == Dialog::replace)
            GetDlgItemTextW(dialog, 0x481, replacewith, sizeof replacewith / sizeof *replacewith);
    }
    return true;
}

bool Finder::dialogmessage(MSG* message) {
    return dialog && IsDialogMessageW(dialog, message);
}

void Finder::uncover(const RECT& area) {
    RECT own{}, overlap{};
    if (!dialog || !GetWindowRect(dialog, &own) || !IntersectRect(&overlap, &own, &area)) return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromRect(&area, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const RECT& work = monitor.rcWork;
    const LONG width = own.right - own.left, height = own.bottom - own.top;
    const LONG above = area.top - work.top, below = work.bottom - area.bottom;
    bool up = own.top + own.bottom < area.top + area.bottom;
    if (height > (up ? above : below)) up = height <= above || (height > below && above > below);
    LONG top = up ? area.top - height : area.bottom;
    // Past the edge when neither side has room: the dialog stays whole on the screen.
    if (top < work.top) top = work.top;
    if (top + height > work.bottom) top = work.bottom - height;
    LONG left = own.left;
    if (left + width > work.right) left = work.right - width;
    if (left < work.left) left = work.left;
    SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

DWORD Finder::flags() const {
    return request.Flags;
}

void Finder::forget() {
    if (dialog) {
        overwritefield(GetDlgItem(dialog, 0x480));  // the search text (dlgs.h edt1)
        overwritefield(GetDlgItem(dialog, 0x481));  // the replacement (edt2)
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    securewipe(what, sizeof what);
    securewipe(replacewith, sizeof replacewith);
    target = nullptr;
    dialog = nullptr;
    downfrom = 0;
    upfrom = -1;
}
