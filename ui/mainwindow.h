// MainWindow: the program's one top-level window. Owns the window, the rich-edit editor, the
// editor font and the Document; turns messages, commands, editor notifications, find
// notifications and dropped files into the editor's operations. The window procedure forwards
// each message to one handler, and each command to one member through the command table; the
// handlers live in the file of their area (mainwindow.cpp, editor.cpp, filecommands.cpp,
// findcommands.cpp).
#pragma once

#include <windows.h>
#include <commdlg.h>
#include <richedit.h>

#include <memory>
#include <string>
#include <vector>

#include "../container/plaintext.h"
#include "../lifecycle/document.h"
#include "../lifecycle/handles.h"
#include "../lifecycle/texts.h"
#include "finder.h"

class MainWindow {
public:
    // Takes document, creates, fills and shows the window: size from the note header in real
    // pixels, 480 x 320 at 96 DPI scaled to the window's DPI for a dimension that holds 0,
    // maximised when the header says so, otherwise centred on the desktop; read-only editor for
    // a read-only note. program is the running program, whose bytes every save copies into the
    // carrier. Throws a std::exception when the class or window cannot be made; the document
    // then goes with the half-made object.
    MainWindow(std::unique_ptr<Document> document, std::string program);
    // Destroys the window if it is still up and detaches the editor font; the document goes last.
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND handle() const;
    HWND editor() const;
    // What the user is told when the work of command id fails with an exception (its row's
    // failure text, or that memory ran out).
    static const wchar_t* failureof(int id);
    // The open note; gone once the end of a session has closed the window.
    Document& document();

    // Title "Hushpad version <the build's version>: <name, or the document's path when name is
    // null>", followed by " [read-only]" while the note's read-only flag is set, and "*" before
    // it all while the editor's modified flag is set (followmodified keeps the mark in step with
    // the flag); the texts in the current language. A Text name follows a change of language.
    void settitle(const wchar_t* name);
    void settitle(const text::Text& name);

private:
    // The title from titletext or titlename, the read-only flag and the mark, which it records in
    // titlemarked.
    void showtitle();
    // Puts the mark on or takes it off when the editor's modified flag has changed since the title
    // was made; otherwise it leaves the title alone, so a keystroke costs no new title. Called
    // after every EN_CHANGE, edit that reaches editorproc, setmodified and change of control.
    void followmodified();
    std::wstring titlename;
    bool titlemarked = false;

    // Where a save writes: the note's own carrier (a note without one goes to a new carrier as
    // with Save As), a new carrier, or a new read-only carrier.
    enum class Destination { itscarrier, newcarrier, newreadonlycarrier };

    // The class window procedure: finds the object through the "Hushpad::dispatch" property and
    // keeps every exception inside (the user is told, the window goes on).
    static LRESULT CALLBACK dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT wndproc(UINT message, WPARAM wparam, LPARAM lparam);

    // Messages (mainwindow.cpp); each returns what the message answers.
    LRESULT oncreate();
    LRESULT ondestroy();
    LRESULT onsize(int width, int height);
    LRESULT onactivate();
    LRESULT onclose();
    // Log-off and shut-down ask as a close does; keeping the note refuses the end.
    LRESULT onqueryendsession();
    LRESULT onendsession(bool ending);
    LRESULT onnotify(const NMHDR& header);
    // The window has come to a monitor of newdpi: it takes suggested (screen coordinates, the
    // system's size for it there) and the editor font its points at the new DPI, in every
    // control of the history.
    LRESULT ondpichanged(UINT newdpi, const RECT& suggested);
    // The command table (commands.cpp): one row per command. A rule is a const member that says
    // whether the command may run now (null: always) or whether its item is checked.
    using Rule = bool (MainWindow::*)() const;
    struct Command {
        int id;
        void (MainWindow::*run)();
        Rule enabled;
        Rule checked;               // null: the item has no check mark
        bool radio;                 // the check mark is a bullet, one of a group
        const text::Text* failure;  // what a failure of its work says; null: out of memory
    };
    // The row of id; null for an id that is no command.
    static const Command* command(int id);
    // Whether the command may run now: a row, its rule says yes, the note is not locked and no
    // modal dialog or box has the window disabled.
    bool mayrun(const Command* command) const;
    // Every item of menu and of its submenus that is a command grayed and checked as its row
    // says, wherever it stands.
    void setmenustates(HMENU menu) const;
    // Runs the row of id when its rule lets it, whichever road the command came by (a menu, the
    // context menu, an accelerator, a posted WM_COMMAND); unknown ids do nothing.
    LRESULT oncommand(int id);
    LRESULT oninitmenupopup(HMENU popup);
    // The rules of the rows.
    bool hastext() const;
    bool writablenote() const;
    bool cansave() const;
    bool writableeditor() const;
    bool hasselection() const;
    bool canremoveselection() const;
    bool canpaste() const;
    bool canundo() const;
    bool canredo() const;
    bool clearsclipboard() const;
    bool wraps() const;
    bool canzoomin() const;
    bool canzoomout() const;
    bool lockisoff() const;
    bool lockis5() const;
    bool lockis15() const;
    bool lockis60() const;
    bool hidesfromcapture() const;
    bool speaksautomatic() const;
    bool speakschinese() const;
    bool speaksenglish() const;
    LRESULT ondropfiles(HDROP drop);
    // WM_COPYDATA: a start of a carrier asks whether this window edits it (editorquery,
    // lifecycle/relaunch.h); 1 when the note's carrier is that file, else 0.
    LRESULT oncopydata(const COPYDATASTRUCT& data) const;
    // A notification of the Find dialog (findcommands.cpp).
    LRESULT onfindrequest(const FINDREPLACEW& request);

    // Commands. File (filecommands.cpp), each reporting its failures itself.
    void onnew();
    // Open: asks for a carrier (*.exe) and starts it as its own process with no arguments, as a
    // double-click in its folder would, so it hands over to a temporary copy and opens in a
    // window of its own; this window stays as it is. Nothing is started unless the file, held
    // against writers from the checks to the start, is a whole Hushpad program (its version
    // resource names Hushpad) with a sound trailer behind it; otherwise the user is told why
    // (a file that is not a program at all is pointed to Import).
    void onopen();
    void onsave();
    void onsaveas();
    void onsaveasreadonly();
    void onimporttext();
    void onexporttext();
    void onsetpassphrase();
    void onexit();
    // Edit (editor.cpp). Every paste (menus, Ctrl+V, Shift+Insert, WM_PASTE) lands in onpaste:
    // the clipboard's plain text (CF_UNICODETEXT, else CF_TEXT in the ANSI code page) takes the
    // place of the selection as one undoable step. Does nothing for a read-only editor or a
    // clipboard without text; beeps and changes nothing when the text would pass the editor's
    // limit; says so and changes nothing when a line it makes (its first and last lines joined
    // to the text around the selection) would pass linelimit, or when the editor cannot get its
    // memory. A paste of more than bulkpositions (or over a selection of as many) goes into a
    // control of its own through takebulkresult, so Undo takes it back at once. Undo and Redo
    // mark the note modified whenever they change the text: the program does not keep what
    // was saved to compare with.
    void onundo();
    void onredo();
    void oncut();
    void oncopy();
    void onpaste();
    void ondelete();
    void onselectall();
    void onchoosefont();
    // Go To (gotoline.cpp): asks for a line of the text (its paragraphs, not the wrapped rows),
    // prefilled with the caret's, and puts the caret at its start in view.
    void ongoto();
    // Time/Date: the local time and date in the user's short formats ("time date") in place of
    // the selection, one undoable step; nothing for a read-only editor or past the text limit.
    void ontimedate();
    // Turns the clearing of the program's own clipboard text at the end on or off, remembered.
    void onclearclipboard();
    // Empties the clipboard when it still holds what the last cut or copy from the editor put
    // there (its sequence number is unchanged); then forgets it, so it runs once. The lock does
    // it whatever the setting; the end of the window through clearownclipboard, as the setting
    // says.
    void emptyownclipboard();
    void clearownclipboard();
    // The clipboard's sequence number right after the editor's last cut or copy; 0 for none.
    DWORD ownclipboard = 0;
    bool clearclipboardatend = true;
    // Find (findcommands.cpp). onfindnext is one find step: selects the match, or says "No more
    // matches." and puts the caret at the start. Before any Find it opens the Find dialog, since
    // there is nothing to search for yet.
    void onfind();
    void onfindnext();
    // Replace, Find previous and the steps behind the dialogs (findcommands.cpp). The Find and
    // Replace dialogs open with a one-line selection as their search text. onreplace does
    // nothing for a read-only editor. onfindprevious is onfindnext in the other direction, for
    // that one step. replaceselection replaces the selection when it is a match, then finds the
    // next one downwards; replaceall replaces every match from the top as one undoable step and
    // says how many (or "No more matches."); both leave a read-only editor alone.
    void onreplace();
    void onfindprevious();
    enum class SearchWay { onward, backward };
    void opensearch(Finder::Dialog kind);
    void findstep(SearchWay way);
    void replaceselection();
    void replaceall();
    // Puts Replace All's result in place of [from, to) of wide (the editor's whole text, in code
    // units), through a new control (takebulkresult) or over the span (putspan). False, with the
    // user told and nothing changed, when the result would pass the editor's limit, hold a line
    // past linelimit or not get its memory.
    bool replacespan(Plaintext& wide, Plaintext& replaced, size_t from, size_t to);
    // Replace All's result for a short span: the span [start, end) of the editor replaced by
    // replaced (UTF-16LE, its terminator added here) as one undoable step, as a paste does.
    void putspan(LONG start, LONG end, Plaintext& replaced);
    // Help.
    void onabout();
    // The language items (language.cpp): the choice is remembered and takes effect at once in
    // the menu bar, the title and the status bar, and in every dialog and message from then on.
    void onlanguageauto();
    void onlanguagechinese();
    void onlanguageenglish();
    void chooselanguage(LANGID choice);
    // The name settitle last gave as a Text (null: titlename), so it follows a change of language.
    const text::Text* titletext = nullptr;

    // The save steps (filecommands.cpp). querysave: true when the caller may discard the
    // editor's text: nothing modified, or the user answered No, or Yes and the save succeeded.
    bool querysave();
    // The one step of Save and Save As: refuses an empty text, records the window's geometry,
    // asks for a new carrier's path (and a passphrase when the note has no key), seals the
    // editor's text and writes. Before a save onto the note's own carrier that was changed
    // elsewhere (Document::changedelsewhere) it asks: Yes replaces it, No saves as with Save
    // As, Cancel writes nothing. True with the editor unmodified; false after telling the user,
    // or when the user cancelled; a failed write leaves the note's read-only flag as it was.
    bool save(Destination destination);
    // The window's outer size (as it is when not minimised or maximised) and maximised state.
    WindowGeometry geometry() const;
    // What a plain-text stream between a file and the editor came to.
    enum class StreamResult {
        ok,
        notopened,  // the file could not be opened or created; nothing changed
        failed,     // reading or writing failed part-way; the editor or the file is as before
        toolong,    // the text would pass the editor's limit; the editor is as before
        longline,   // the text holds a line beyond linelimit; the editor is as before
        nomemory,   // the editor could not get the memory for the text; the editor is as before
    };
    // Replaces the editor's whole text with the file's plain text: UTF-8 after a byte-order mark
    // or when well-formed and not plain ASCII, UTF-16LE or BE after a byte-order mark, otherwise
    // the ANSI code page; the mark never enters the text. Read in full before the editor is
    // touched, so a failed read or a text beyond the editor's limit keeps the old text.
    StreamResult streamin(const char* path);
    // bytes := the editor's whole text for a text file: the ANSI code page when every character
    // converts exactly; otherwise the user is asked (Yes: UTF-8 with a byte-order mark, No: the
    // ANSI code page with '?' for each character it lacks). False when the user cancels.
    bool exportbytes(Plaintext& bytes);

    // The editor control (editor.cpp). makeeditor: a new control set up as the editor (with the
    // window's font, wrapping and zoom once the first one has them), visible or hidden; the
    // window's first one is made by createeditor.
    HWND makeeditor(bool shown);
    void createeditor();
    // control becomes the editor: shown on top in its place, the old one hidden (not destroyed),
    // Find and the status bar following it.
    void showeditor(HWND control);
    // A new empty editor in place of the current one, with its font, wrapping, zoom and read-only
    // state; the old one and every control of the history go.
    void replaceeditor();
    // Makes the editor empty without deleting its text piece by piece when the text is long
    // (replaceeditor); false for a short text, which the caller empties as it likes. Either way
    // the controls of the history go: what the caller puts in next starts a history of its own.
    bool emptyfast();
    // The result of a Replace All over a long span or of a long paste: wide (UTF-16LE, the whole
    // new text) in a new control with the caret at caret, modified, and the current control kept
    // hidden as the step Undo goes back to (at most four such steps are kept, fewer when they
    // would hold too much memory: makeroom). False, with the user told and nothing changed, when
    // the memory for the new control cannot be had.
    bool takebulkresult(const Plaintext& wide, LONG caret);
    // Streams wide (UTF-16LE) into control and records its length (what it holds of the memory,
    // which makeroom weighs, at positioncost a position) and, for a long text, what a position
    // has cost the control.
    void fillcontrol(HWND control, const Plaintext& wide);
    // Replaces the editor's whole text with utf8, through fillcontrol.
    void filleditor(const Plaintext& utf8);
    // What a step is about to ask of the editor's memory: a new control beside the shown one,
    // more text in the shown one, or a new whole text in place of the shown one's.
    enum class Room { newcontrol, insert, wholetext };
    // Whether the address space has room for the controls' allocations for positions more
    // (Wine's control ends the process when one of them fails), after releasing as much of the
    // history as that takes: Redo's furthest steps, then Undo's oldest. For a new control the
    // history is also cut so that it holds at most a quarter of the address space. False with
    // nothing released when even the whole history (and, for a whole text, the shown control)
    // would not make room.
    bool makeroom(LONG positions, Room room);
    // The most bytes a position of text has taken in a long text a control was filled with; 0
    // before one was measured.
    uint64_t positioncost = 0;
    // EN_CHANGE of the editor: an edit that is not Undo or Redo drops the controls after it.
    void onhistorychange();
    void dropcontrols(std::vector<HWND>& controls);
    // The controls before the shown one (Undo goes back to the last) and after it (Redo), hidden;
    // redoable counts the shown control's own steps undone since it came back, which Redo takes
    // before it moves on.
    std::vector<HWND> pastcontrols;
    std::vector<HWND> futurecontrols;
    int redoable = 0;
    bool walkinghistory = false;
    // The control's procedure in front of the class's: sends every road to a paste to onpaste
    // and the cut and copy keys to oncut and oncopy, and notes the clipboard after each; keeps
    // the control's own Ctrl shortcuts from it.
    static LRESULT CALLBACK editorproc(HWND editor, UINT message, WPARAM wparam, LPARAM lparam);
    // Applies font to the editor and the hidden controls of its history and keeps it (the
    // previous font is deleted once the new one is in place). A null font leaves the editor's
    // current font in place.
    void setfont(UniqueFont font);
    bool modified() const;
    void setmodified(bool on);
    void setreadonly(bool on);
    int textlength() const;
    // point is in the editor's client coordinates: the menu's bottom left corner there (a right
    // click). showcontextmenuatcaret opens it below the caret (the keyboard's menu);
    // trackcontextmenu opens it at point with align (TPM_TOPALIGN or TPM_BOTTOMALIGN) and runs
    // the chosen command.
    void showcontextmenu(POINT point);
    void showcontextmenuatcaret();
    void trackcontextmenu(POINT point, UINT align);
    // The key that opened the context menu, whose release the editor is kept from (0: none).
    WPARAM contextkeyheld = 0;
    // Opens the text of range with the shell's "open" verb (through linkshellexecute): at once for
    // http, https and mailto, otherwise only after the user says Yes to a question showing it.
    void openlink(const CHARRANGE& range);

    // View (view.cpp): word wrap, the status bar and the zoom, each remembered for the user
    // ("wordwrap", "statusbar", "zoom" in percent beside the font) and applied at the start.
    void onwordwrap();
    void onstatusbar();
    void onzoomin();
    void onzoomout();
    void onzoomreset();
    // At WM_CREATE, after the editor and its font: the status bar and the stored view settings.
    void createview();
    // Whether the status bar is on (also while the window itself is not shown yet).
    bool barshown() const;
    // percent clamped to 10..500; shown, stored and applied to the editor.
    void setzoom(int percent);
    // A Ctrl+wheel turn of delta (WHEEL_DELTA a notch) over the editor: one zoom step a notch.
    void onwheelzoom(int delta);
    // The editor over the client area above the status bar, when that is shown.
    void layout(int width, int height);
    // Brings the bar up to date once no request has come for a moment (statusdelay), so that a
    // burst of keys or moves shows only its end: each update repaints the bar at once.
    void updatestatus();
    // Follows which end of the selection moves (the caret's), from each selection the editor
    // reports: selectionanchor is where the selection was started, selectionend the caret.
    void noteselection(const CHARRANGE& selection);
    LONG selectionanchor = 0;
    LONG selectionend = 0;
    // Shows the caret's line and column, the zoom and the read-only mark; nothing while the bar
    // is hidden. The line comes from the last known paragraph start and the line breaks between
    // it and the caret's, so moving and typing never read the whole text again.
    void showstatus();
    // The bar's timer, whose id is the window's MainWindow: runs its showstatus.
    static void CALLBACK onstatustimer(HWND bar, UINT message, UINT_PTR self, DWORD time);
    // Called by editorproc before the control gets message: lowers changedfrom to where message
    // may change the text. True when it is a message that edits; an EN_CHANGE outside one of
    // those may have changed anything.
    bool noteedit(UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT oneditorchange();

    // The idle lock (lock.cpp): the View items that set its time (remembered as seconds) and
    // the one for the capture setting (capture.h).
    void onlockoff();
    void onlock5();
    void onlock15();
    void onlock60();
    void oncapturehidden();
    // At WM_CREATE: the stored time, the watch on input and the timer.
    void startidlelock();
    // seconds (0: off) from now on; the time without input counts from now.
    void setlocktime(DWORD seconds);
    // A tick of the idle timer: locks once lockseconds have passed since the later of the last
    // input and the last moment at which the note was modified, had nothing to open again, or a
    // dialog or menu was open.
    LRESULT ontimer(UINT_PTR id);
    // Whether there is a sealed note to open again: a payload and a key (a new note locks once
    // it has been saved).
    bool lockable() const;
    // Closes the Find dialog, replaces the editor by an empty one, wipes the document's key and
    // asks for the passphrase with the lock's own prompt (it says the note was locked), owned by
    // the window, until it opens the note again (the editor then shows its text as at the start)
    // or the user cancels, which closes the window as a close does. While it runs no command,
    // drop or save question reaches the note.
    void lock();
    DWORD lockseconds = 0;
    DWORD activesince = 0;
    bool locked = false;

    // A child of the window, destroyed with it.
    HWND statusbar = nullptr;
    bool wordwrap = true;
    int zoom = 100;
    int wheelrest = 0;
    // Known: knownline line breaks lie before position knownstart, and none from there to
    // scannedto. Valid while every change since lies at or after knownstart: changedfrom is the
    // lowest position a change may have touched.
    bool known = false;
    LONG knownstart = 0;
    LONG scannedto = 0;
    LONG knownline = 0;
    LONG changedfrom = 0;
    int editing = 0;
    bool statuspending = false;

    // Set at WM_CREATE, before CreateWindowExW returns.
    HWND window = nullptr;
    HWND editorcontrol = nullptr;
    // WM_SETFONT does not hand the font over, so the window keeps it alive for as long as the
    // editor shows it.
    UniqueFont editorfont;
    // The DPI the window is shown at, which the editor font is made for; set at WM_CREATE and
    // followed at WM_DPICHANGED.
    UINT dpi = 96;
    // The open note. The end of a session lets it go early, so that it is wiped before the
    // temporary copy hands back.
    std::unique_ptr<Document> opendocument;
    // The running program (UTF-8): what a save copies in front of the note.
    std::string programpath;
};

// Places window in the middle of parent (the desktop for the main window), keeping its size.
void centrewindow(HWND parent, HWND window);

// The open dialog with one file type (label, pattern); path := the chosen file (UTF-8, as every
// path). False when cancelled.
bool openfiledialog(const wchar_t* label, const wchar_t* pattern, HWND owner, std::string& path);
// The save dialog with pattern ("*.exe", "*.txt") as its one file type. A name without an
// extension gets the pattern's; with "*.exe" so does every name not ending in ".exe" (any case).
// When the final name exists the user is asked before it is replaced; No shows the dialog again.
// False when cancelled.
bool savefiledialog(const wchar_t* pattern, HWND owner, std::string& path);
