// The editor's text streams and conversions: between the editor's UTF-16LE text and the note's
// UTF-8, and from Plaintext buffers into the control, all without terminator or byte-order mark.
#pragma once

#include <windows.h>
#include <richedit.h>

#include "../container/plaintext.h"

// The wait cursor for as long as the object lives (a step that takes longer than a moment), then
// the cursor from before. Not across a dialog or message box, which shows its own.
class WaitCursor {
public:
    WaitCursor() : previous(SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32514)))) {}
    ~WaitCursor() { SetCursor(previous); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR previous;
};

// to becomes the UTF-8 form of from's from.size() / 2 UTF-16LE code units.
void toutf8(const Plaintext& from, Plaintext& to);
// to becomes the UTF-16LE form of from's from.size() bytes of UTF-8.
void fromutf8(const Plaintext& from, Plaintext& to);

// How many positions of the editor wide (UTF-16LE) takes: a CR LF pair is one line break.
LONG controllength(const Plaintext& wide);

// The longest line a text may bring into the editor, in UTF-16 units. Wine's control lays a line
// out in time that grows with the square of its length (a line of 256 K characters takes it
// seconds to show, one of 1 M over a minute), and with word wrap on a line of about 4.19 M
// characters with no place to break ends the process inside its text shaping. So Import, a drop
// and a paste refuse a text holding a longer line before the editor sees it.
constexpr uint32_t linelimit = 131072;
// Whether wide (UTF-16LE) holds a line (units between line breaks) longer than linelimit.
bool haslonglines(const Plaintext& wide);
// The line a text brought in piece by piece has reached, in UTF-16 units since its last line
// break (a CR or an LF): over once any of its lines has passed linelimit.
struct LineMeter {
    uint32_t line = 0;
    bool over = false;
    // count units of text follow.
    void add(const wchar_t* units, size_t count);
    // count units without a line break follow.
    void extend(uint32_t count);
};

// Beyond this many positions a text that the editor would delete or take back piece by piece
// goes into a control of its own: Wine's control takes time growing with the square of a span
// it takes out, while a new control costs the same at any length.
constexpr LONG bulkpositions = 0x10000;

// Whether the process can still reserve need bytes of address space in pieces of a megabyte or
// more: what the editor's controls can take before the system's allocations fail (inside the
// control, which ends the process). Found by reserving pieces and giving them back at once, since
// Wine's VirtualQuery shows much of what it would still give as taken.
bool addressroom(uint64_t need);
// The bytes of the process's committed memory (the sum of its committed regions).
uint64_t committedbytes();
// Replaces the whole text of editor with the UTF-16LE text.
void streamplaintext(HWND editor, const Plaintext& text);
// wide (passed in empty) becomes editor's whole text as UTF-16LE (line breaks CR LF, no terminator).
void getwidetext(HWND editor, Plaintext& wide);
// out becomes editor's whole text as UTF-8 (line breaks CR LF, no terminator).
void geteditortext(HWND editor, Plaintext& out);
// Replaces editor's whole text with the UTF-8 in text.
void seteditortext(HWND editor, const Plaintext& text);
