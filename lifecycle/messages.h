// Every text the program shows the user in a message box, a title, the status bar or a file
// dialog, by name. Each is a text::Text that converts to its UTF-16 form in the current language
// (lifecycle/texts.h), so it reads the same under every ANSI code page; the forms themselves are
// the string tables of ui/lang/*.rc, one file per language, beside the menus and dialogs.
#pragma once

#include "textids.h"
#include "texts.h"

namespace text {

// Captions: showerror's boxes and the program's questions.
inline constexpr Text errorcaption{IDS_ERRORCAPTION};
inline constexpr Text caption{IDS_CAPTION};

// The title: the mark of unsaved changes before it all, the prefix (with the version), the name
// of a note without a carrier, the read-only mark.
inline constexpr Text modifiedmark{IDS_MODIFIEDMARK};
inline constexpr Text titleprefix{IDS_TITLEPREFIX};
inline constexpr Text newdocumentname{IDS_NEWDOCUMENTNAME};
inline constexpr Text readonlymark{IDS_READONLYMARK};

// Start-up and the hand-over between carrier and temporary copy.
inline constexpr Text pathtoolong{IDS_PATHTOOLONG};
inline constexpr Text pathunusable{IDS_PATHUNUSABLE};
inline constexpr Text richeditmissing{IDS_RICHEDITMISSING};
inline constexpr Text badswitch{IDS_BADSWITCH};
inline constexpr Text programdamaged{IDS_PROGRAMDAMAGED};
inline constexpr Text copyerror{IDS_COPYERROR};
inline constexpr Text copynotstarted{IDS_COPYNOTSTARTED};
inline constexpr Text eraseerror{IDS_ERASEERROR};
inline constexpr Text nowindow{IDS_NOWINDOW};

// Opening, saving and the file commands.
inline constexpr Text loaderror{IDS_LOADERROR};
inline constexpr Text saveerror{IDS_SAVEERROR};
inline constexpr Text readonlyrefused{IDS_READONLYREFUSED};
inline constexpr Text emptyrefused{IDS_EMPTYREFUSED};
inline constexpr Text nomemory{IDS_NOMEMORY};
inline constexpr Text savequestion{IDS_SAVEQUESTION};
inline constexpr Text replacequestion{IDS_REPLACEQUESTION};
// Save finds the carrier written by someone else since the window read or last saved it.
inline constexpr Text changedelsewhere{IDS_CHANGEDELSEWHERE};
// Asked when a text file is exported: Yes UTF-8, No the ANSI code page.
inline constexpr Text unconvertible{IDS_UNCONVERTIBLE};
inline constexpr Text textfiles{IDS_TEXTFILES};
// Open: the dialog's file type, and why a chosen file is not started.
inline constexpr Text carrierfiles{IDS_CARRIERFILES};
inline constexpr Text notacarrier{IDS_NOTACARRIER};
inline constexpr Text notaprogram{IDS_NOTAPROGRAM};
inline constexpr Text carrierdamaged{IDS_CARRIERDAMAGED};
inline constexpr Text carriernotstarted{IDS_CARRIERNOTSTARTED};
// Open: the program part is whole, but the note behind it cannot be a note.
inline constexpr Text notedamaged{IDS_NOTEDAMAGED};
// Save: another program holds the carrier open so that it cannot be replaced.
inline constexpr Text carrierinuse{IDS_CARRIERINUSE};
// A text that would pass the editor's limit (notelimit) is refused whole.
inline constexpr Text toolong{IDS_TOOLONG};
// A text with a line longer than the editor can lay out (linelimit) is refused whole.
inline constexpr Text linetoolong{IDS_LINETOOLONG};

// Passphrases.
inline constexpr Text wrongpassphrase{IDS_WRONGPASSPHRASE};
inline constexpr Text passphrasemismatch{IDS_PASSPHRASEMISMATCH};
inline constexpr Text emptypassphrase{IDS_EMPTYPASSPHRASE};
inline constexpr Text unusablepassphrase{IDS_UNUSABLEPASSPHRASE};

// The new-passphrase dialog's strength line, as the first entry is typed: the hint while it is
// empty, then strengthline (a wsprintfW format: the word, then the time) with the word (very
// weak, weak, fair, strong) and the time an attacker at 10^10 guesses a second needs: instantly,
// about a number of a unit (seconds to centuries; a format of its own for the number 1), or
// more than a number of centuries. Indexed by Strength and CrackTime (container/strength.h).
inline constexpr Text strengthhint{IDS_STRENGTHHINT};
inline constexpr Text strengthline{IDS_STRENGTHLINE};
inline constexpr Text strengthwords[] = {Text{IDS_STRENGTHWORD + 0}, Text{IDS_STRENGTHWORD + 1},
                                         Text{IDS_STRENGTHWORD + 2}, Text{IDS_STRENGTHWORD + 3}};
inline constexpr Text strengthinstantly{IDS_STRENGTHINSTANTLY};
inline constexpr Text strengthabout[] = {Text{IDS_STRENGTHABOUT + 0}, Text{IDS_STRENGTHABOUT + 1},
                                         Text{IDS_STRENGTHABOUT + 2}, Text{IDS_STRENGTHABOUT + 3},
                                         Text{IDS_STRENGTHABOUT + 4}, Text{IDS_STRENGTHABOUT + 5},
                                         Text{IDS_STRENGTHABOUT + 6}};
inline constexpr Text strengthaboutone[] = {
    Text{IDS_STRENGTHABOUTONE + 0}, Text{IDS_STRENGTHABOUTONE + 1}, Text{IDS_STRENGTHABOUTONE + 2},
    Text{IDS_STRENGTHABOUTONE + 3}, Text{IDS_STRENGTHABOUTONE + 4}, Text{IDS_STRENGTHABOUTONE + 5},
    Text{IDS_STRENGTHABOUTONE + 6}};
inline constexpr Text strengthmorethan{IDS_STRENGTHMORETHAN};

// The editor: Find, and a link that is neither web nor mail (the link follows on a new line).
inline constexpr Text nomorematches{IDS_NOMOREMATCHES};
inline constexpr Text openlinkquestion{IDS_OPENLINKQUESTION};
// Replace All's count (a wsprintfW format: the number replaced), and the same for one item.
inline constexpr Text replacedcount{IDS_REPLACEDCOUNT};
inline constexpr Text replacedone{IDS_REPLACEDONE};

// Go To: a line number that names no line of the text.
inline constexpr Text linerange{IDS_LINERANGE};

// The status bar: the caret's line and column (1-based, a wsprintfW format), the zoom, a
// read-only note.
inline constexpr Text statusposition{IDS_STATUSPOSITION};
// With a selection: the caret's line and column, then how many characters are selected.
inline constexpr Text statusselection{IDS_STATUSSELECTION};
inline constexpr Text statuszoom{IDS_STATUSZOOM};
inline constexpr Text statusreadonly{IDS_STATUSREADONLY};

}  // namespace text
