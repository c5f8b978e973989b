// Finder: the process-wide Find component: the modeless Find or Replace dialog (one at a time),
// their shared search record and the search position that successive Find next steps move
// through the editor's text.
#pragma once

#include <windows.h>
#include <commdlg.h>
#include <richedit.h>

#include <cstdint>

#include "../container/plaintext.h"

class Finder {
public:
    enum class Dialog { find, replace };

    // The one object, made at the first call.
    static Finder& instance();

    // Opens a fresh Find or Replace dialog owned by owner (replacing whichever is open) to
    // search editor from the selection: downwards from its start, upwards from its end, so a
    // match that is the selection itself is found first. prefill, when not null, becomes the
    // search text (at most 255 characters are kept); otherwise the last search text stays. The
    // options are kept.
    void open(HWND owner, HWND editor, const CHARRANGE& selection, Dialog kind,
              const wchar_t* prefill);
    // One search step: Down continues after the last match, Up before it. The direction is the
    // Find dialog's, and always Down while the Replace dialog is open; findprevious goes the
    // other way for this one step only. The search text, whole word and match case are the
    // dialog's: while it is open, as its fields show them now (F3 pressed in it searches for what
    // it shows, Find Next pressed or not), otherwise as they were when it closed. After a step
    // that finds nothing the next one starts over at the top (Down) or the end (Up). Returns the
    // match's start, or -1. Before any open there is nothing to search: -1.
    LONG findnext();
    LONG findprevious();
    // The range of the last match.
    CHARRANGE match() const;
    // Whether range of the editor is exactly one match of the search text and options.
    bool ismatch(const CHARRANGE& range) const;
    // The searches that went to editor go to replacement from now on (a Replace All that made a
    // new editor, and Undo and Redo across it).
    void retarget(HWND editor, HWND replacement);
    // The next downward step starts at position.
    void continuefrom(LONG position);
    // The Replace dialog's replacement text (zero-terminated).
    const wchar_t* replacement() const;
    // Replaces every match of the search text in text (UTF-16LE, line breaks CR LF), from the
    // top, by the replacement, with the semantics of EM_FINDTEXTEX: match case compares exactly,
    // otherwise both sides are lowered; whole word takes only a match that is neither preceded
    // nor followed by a word character (a letter, a digit, an ideograph or '_'). Only the span
    // from the first match's start to the last match's end changes: out (passed in empty) := that
    // span replaced, and [from, to) := the span's code units in text. Returns how many were
    // replaced; for none out stays empty and from, to are unchanged.
    uint32_t replaceall(const Plaintext& text, Plaintext& out, size_t& from, size_t& to) const;
    // Whether open has ever given the component an editor to search.
    bool ready() const;
    // True for a live notification of the Find or Replace dialog (message number registered
    // under "commdlg_FindReplace"); the closing notification makes it forget the dialog.
    bool isfindmessage(UINT message);
    // Hands message to the open dialog (Tab, Enter, Escape); true when the dialog took it.
    bool dialogmessage(MSG* message);
    // Moves the open dialog off area (screen coordinates: a match in the editor) when it covers
    // any of it: to just above or just below area, on the side nearer its middle where it fits
    // in the work area of area's monitor, else on the side with the more room; its left edge is
    // kept so far as the work area allows. Nothing without a dialog or when area is clear.
    void uncover(const RECT& area);
    // Flags of the dialogs' search record (FR_DOWN, FR_WHOLEWORD, FR_MATCHCASE, ...).
    DWORD flags() const;
    // Closes the open dialog with its fields written over, wipes the search and replacement
    // texts (they may be note text) and forgets the editor, as before the first open; the
    // options stay. For the lock and the end of the window.
    void forget();

    Finder(const Finder&) = delete;
    Finder& operator=(const Finder&) = delete;

private:
    Finder();
    LONG step(bool down);
    // The search record := the open dialog's fields, as the dialog itself does at Find Next.
    void takefields();

    HWND dialog = nullptr;
    Dialog kind = Dialog::find;
    HWND target = nullptr;
    FINDREPLACEW request{};
    wchar_t what[256] = {};
    wchar_t replacewith[256] = {};
    FINDTEXTEXW search{};
    // The Find dialog's direction; the Replace dialog has none of its own.
    bool finddown = true;
    // Where the next step starts in each direction; -1 for Up is the end of the text.
    LONG downfrom = 0;
    LONG upfrom = -1;
};
