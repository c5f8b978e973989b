// MainWindow: the program's one top-level window. Owns the window, the rich-edit editor, the
// editor font and the Document; turns messages, commands, editor notifications, find
// notifications and dropped files into the editor's operations.
#pragma once

#include <windows.h>
#include <richedit.h>

#include <string>

#include "../container/plaintext.h"
#include "../lifecycle/document.h"

class MainWindowImpl;

// What a plain-text stream between a file and the editor came to.
enum class StreamResult {
    ok,
    notopened,  // the file could not be opened or created; nothing changed
    failed,     // reading or writing failed part-way; the editor or the file is as before
};

class MainWindow {
public:
    // Takes ownership of document (the caller's pointer is set to null), creates, fills and shows
    // the window: size from the note header (480 x 320 where it holds 0), maximised when the
    // header says so, otherwise centred on the desktop; read-only editor for a read-only note.
    // Throws std::runtime_error when the class or window cannot be made; the document is then
    // deleted with the half-made object.
    explicit MainWindow(Document*& document);
    // Detaches and deletes the editor font, deletes the document.
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND handle() const;
    HWND editor() const;
    Document& document();

    // Title "Hushpad version 1.40: <name, or the document's path when name is null>", followed by
    // " [read-only]" while the note's read-only flag is set.
    void settitle(const char* name);

    // True when the caller may discard the editor's text: nothing modified, or the user answered
    // No, or Yes and the save succeeded.
    bool querysave();
    // Runs one command of the command table; unknown ids do nothing.
    void oncommand(int id);
    // One find step: selects the match, or says "No more matches." and puts the caret at the
    // start. Before any Find it opens the Find dialog, since there is nothing to search for yet.
    void findnext();

    // The class window procedure: finds the object through the "Hushpad::dispatch" property.
    static LRESULT CALLBACK dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    // Editor control (editor.cpp).
    void createeditor();
    // out becomes the editor's whole text as UTF-8 (line breaks CR LF, no terminator).
    void geteditortext(Plaintext& out);
    // Replaces the editor's whole text with the UTF-8 in text.
    void seteditortext(const Plaintext& text);
    // Applies font to the editor and takes ownership of it (the previous font is deleted).
    // A null font leaves the editor's current font in place.
    void setfont(HFONT font);
    bool modified() const;
    void setmodified(bool on);
    void setreadonly(bool on);
    int textlength() const;
    // point is in the editor's client coordinates.
    void showcontextmenu(POINT point);
    // Opens the text of range with the shell's "open" verb (through linkshellexecute): at once for
    // http, https and mailto, otherwise only after the user says Yes to a question showing it.
    void openlink(const CHARRANGE& range);
    // Gray the items of the File popup and of an Edit popup (menu bar or context menu) that
    // cannot run now.
    void filemenurules(HMENU popup);
    void editmenurules(HMENU popup);
    // Every paste (menus, Ctrl+V, Shift+Insert, WM_PASTE) lands here: the clipboard's plain text
    // (CF_UNICODETEXT, else CF_TEXT in the ANSI code page) takes the place of the selection as
    // one undoable step. Does nothing for a read-only editor or a clipboard without text; beeps
    // and changes nothing when the text would pass the editor's limit.
    void paste();

    // File commands (filecommands.cpp). Each reports its failures itself.
    void newdocument();
    bool save();
    bool saveas(bool readonly);
    void importtext();
    void exporttext();
    void setpassphrase();
    // Fills windowgeometry with the window's outer size and maximised state.
    void recordgeometry();
    // Replaces the editor's whole text with the file's plain text: UTF-8 after a byte-order mark
    // or when well-formed and not plain ASCII, UTF-16LE or BE after a byte-order mark, otherwise
    // the ANSI code page; the mark never enters the text. Read in full before the editor is
    // touched, so a failed read keeps the old text.
    StreamResult streamin(const char* path);
    // bytes := the editor's whole text for a text file: the ANSI code page when every character
    // converts exactly; otherwise the user is asked (Yes: UTF-8 with a byte-order mark, No: the
    // ANSI code page with '?' for each character it lacks). False when the user cancels.
    bool exportbytes(Plaintext& bytes);

private:
    MainWindowImpl* impl;
};

// Places window in the middle of parent (the desktop for the main window), keeping its size.
void centrewindow(HWND parent, HWND window);

// The open dialog with one file type (label, pattern); path := the chosen file. False when
// cancelled.
bool openfiledialog(const char* label, const char* pattern, HWND owner, std::string& path);
// The save dialog with pattern ("*.exe", "*.txt") as its one file type. A name without an
// extension gets the pattern's; with "*.exe" so does every name not ending in ".exe" (any case).
// When the final name exists the user is asked before it is replaced; No shows the dialog again.
// False when cancelled.
bool savefiledialog(const char* pattern, HWND owner, std::string& path);
