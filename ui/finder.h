// Finder: the process-wide Find component: the modeless Find dialog, its search record and the
// search position that successive Find next steps move through the editor's text.
#pragma once

#include <windows.h>
#include <commdlg.h>
#include <richedit.h>

class Finder {
public:
    // The one object, made at the first call.
    static Finder& instance();

    // Opens a fresh Find dialog owned by owner (replacing one that is open) to search editor from
    // the selection: downwards from its start, upwards from its end, so a match that is the
    // selection itself is found first. The last search text and options are kept.
    void open(HWND owner, HWND editor, const CHARRANGE& selection);
    // One search step with the dialog's direction, whole word and match case: Down continues
    // after the last match, Up before it. After a step that finds nothing the next one starts
    // over at the top (Down) or the end (Up). Returns the match's start, or -1. Before any open
    // there is nothing to search: -1.
    LONG findnext();
    // The range of the last match.
    CHARRANGE match() const;
    // Whether open has ever given the component an editor to search.
    bool ready() const;
    // True for a live notification of the Find dialog (message number registered under
    // "commdlg_FindReplace"); the dialog's closing notification makes it forget the dialog.
    bool isfindmessage(UINT message);
    // Hands message to the open dialog (Tab, Enter, Escape); true when the dialog took it.
    bool dialogmessage(MSG* message);
    // Flags of the dialog's search record (FR_DOWN, FR_WHOLEWORD, FR_MATCHCASE, ...).
    DWORD flags() const;

    Finder(const Finder&) = delete;
    Finder& operator=(const Finder&) = delete;

private:
    Finder();

    HWND dialog = nullptr;
    HWND target = nullptr;
    FINDREPLACEA request{};
    char what[256] = {};
    char replacewith[256] = {};
    FINDTEXTEXA search{};
    // Where the next step starts in each direction; -1 for Up is the end of the text.
    LONG downfrom = 0;
    LONG upfrom = -1;
};
