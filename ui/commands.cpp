// The command table: every command of the menus, the context menu and the accelerators in one
// row (its id, its handler, when it may run, when its item is checked, what its failure says),
// the dispatcher that runs a row, and the menu states set from the rows.
#include <windows.h>
#include <richedit.h>

#include "../lifecycle/messages.h"
#include "capture.h"
#include "mainwindow.h"
#include "resource.h"

// The rows. A new command is a row here and its handler; its menu item takes its state from the
// row whatever menu or position it is in.
const MainWindow::Command* MainWindow::command(int id) {
    using M = MainWindow;
    static const Command rows[] = {
        // File.
        {IDM_NEW, &M::onnew, nullptr, nullptr, false, nullptr},
        {IDM_SAVE, &M::onsave, &M::cansave, nullptr, false, text::saveerror},
        {IDM_SAVEAS, &M::onsaveas, &M::writablenote, nullptr, false, text::saveerror},
        {IDM_SAVEASREADONLY, &M::onsaveasreadonly, &M::writablenote, nullptr, false,
         text::saveerror},
        {IDM_IMPORTTEXT, &M::onimporttext, &M::writablenote, nullptr, false, text::loaderror},
        {IDM_EXPORTTEXT, &M::onexporttext, &M::hastext, nullptr, false, text::saveerror},
        {IDM_SETPASSPHRASE, &M::onsetpassphrase, &M::writablenote, nullptr, false, nullptr},
        {IDM_EXIT, &M::onexit, nullptr, nullptr, false, nullptr},
        // Edit, and the context menu.
        {IDM_UNDO, &M::onundo, &M::canundo, nullptr, false, nullptr},
        {IDM_REDO, &M::onredo, &M::canredo, nullptr, false, nullptr},
        {IDM_CUT, &M::oncut, &M::canremoveselection, nullptr, false, nullptr},
        {IDM_COPY, &M::oncopy, &M::hasselection, nullptr, false, nullptr},
        {IDM_PASTE, &M::onpaste, &M::canpaste, nullptr, false, nullptr},
        {IDM_DELETE, &M::ondelete, &M::canremoveselection, nullptr, false, nullptr},
        {IDM_SELECTALL, &M::onselectall, nullptr, nullptr, false, nullptr},
        {IDM_FIND, &M::onfind, nullptr, nullptr, false, nullptr},
        {IDM_FINDNEXT, &M::onfindnext, nullptr, nullptr, false, nullptr},
        {IDM_FINDPREVIOUS, &M::onfindprevious, nullptr, nullptr, false, nullptr},
        {IDM_REPLACE, &M::onreplace, &M::writableeditor, nullptr, false, nullptr},
        {IDM_CHOOSEFONT, &M::onchoosefont, nullptr, nullptr, false, nullptr},
        {IDM_GOTO, &M::ongoto, nullptr, nullptr, false, nullptr},
        {IDM_TIMEDATE, &M::ontimedate, &M::writableeditor, nullptr, false, nullptr},
        {IDM_CLEARCLIPBOARD, &M::onclearclipboard, nullptr, &M::clearsclipboard, false, nullptr},
        // View.
        {IDM_WORDWRAP, &M::onwordwrap, nullptr, &M::wraps, false, nullptr},
        {IDM_STATUSBAR, &M::onstatusbar, nullptr, &M::barshown, false, nullptr},
        {IDM_ZOOMIN, &M::onzoomin, &M::canzoomin, nullptr, false, nullptr},
        {IDM_ZOOMOUT, &M::onzoomout, &M::canzoomout, nullptr, false, nullptr},
        {IDM_ZOOMRESET, &M::onzoomreset, nullptr, nullptr, false, nullptr},
        {IDM_LOCKOFF, &M::onlockoff, nullptr, &M::lockisoff, true, nullptr},
        {IDM_LOCK5, &M::onlock5, nullptr, &M::lockis5, true, nullptr},
        {IDM_LOCK15, &M::onlock15, nullptr, &M::lockis15, true, nullptr},
        {IDM_LOCK60, &M::onlock60, nullptr, &M::lockis60, true, nullptr},
        {IDM_CAPTUREHIDDEN, &M::oncapturehidden, nullptr, &M::hidesfromcapture, false, nullptr},
        // Help.
        {IDM_ABOUT, &M::onabout, nullptr, nullptr, false, nullptr},
    };
    for (const Command& row : rows)
        if (row.id == id) return &row;
    return nullptr;
}

bool MainWindow::mayrun(const Command* command) const {
    // Nothing but the passphrase opens a locked note: no command runs meanwhile. Nor while a
    // modal dialog or box has the window disabled: a command posted then would run under it.
    if (!command || locked || !IsWindowEnabled(window)) return false;
    return !command->enabled || (this->*command->enabled)();
}

LRESULT MainWindow::oncommand(int id) {
    // Menus, the context menu, the accelerators and any posted WM_COMMAND all arrive here, so
    // each command has one place where it runs, and its rule holds on every road.
    const Command* found = command(id);
    if (mayrun(found)) (this->*found->run)();
    return 0;
}

const wchar_t* MainWindow::failureof(int id) {
    const Command* found = command(id);
    return found && found->failure ? found->failure : text::nomemory;
}

void MainWindow::setmenustates(HMENU menu) const {
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (HMENU submenu = GetSubMenu(menu, i)) {
            setmenustates(submenu);
            continue;
        }
        UINT id = GetMenuItemID(menu, i);
        const Command* found = id != UINT(-1) ? command(static_cast<int>(id)) : nullptr;
        if (!found) continue;
        const Command& c = *found;
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STATE | (c.radio ? MIIM_FTYPE : 0);
        info.fType = MFT_STRING | MFT_RADIOCHECK;
        info.fState = (mayrun(found) ? MFS_ENABLED : MFS_GRAYED) |
                      (c.checked && (this->*c.checked)() ? MFS_CHECKED : MFS_UNCHECKED);
        SetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
    }
}

LRESULT MainWindow::oninitmenupopup(HMENU popup) {
    // TranslateAccelerator sends this for the menu item of an accelerator before it sends the
    // command, and leaves a grayed item's command unsent; the dispatcher asks the same rule.
    setmenustates(popup);
    return 0;
}

// The rules.
bool MainWindow::hastext() const {
    return textlength() != 0;
}

bool MainWindow::writablenote() const {
    return !opendocument->note().readonly();
}

bool MainWindow::cansave() const {
    return hastext() && writablenote();
}

bool MainWindow::writableeditor() const {
    return !(GetWindowLongW(editorcontrol, GWL_STYLE) & ES_READONLY);
}

bool MainWindow::hasselection() const {
    CHARRANGE selection{};
    SendMessageW(editorcontrol, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    return selection.cpMin != selection.cpMax;
}

bool MainWindow::canremoveselection() const {
    return hasselection() && writableeditor();
}

bool MainWindow::canpaste() const {
    return writableeditor() &&
           (IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT));
}

bool MainWindow::canundo() const {
    return SendMessageW(editorcontrol, EM_CANUNDO, 0, 0) != 0 || !pastcontrols.empty();
}

bool MainWindow::canredo() const {
    return !futurecontrols.empty() || SendMessageW(editorcontrol, EM_CANREDO, 0, 0) != 0;
}

bool MainWindow::clearsclipboard() const {
    return clearclipboardatend;
}

bool MainWindow::wraps() const {
    return wordwrap;
}

bool MainWindow::lockisoff() const {
    return lockseconds == 0;
}

bool MainWindow::lockis5() const {
    return lockseconds == 5 * 60;
}

bool MainWindow::lockis15() const {
    return lockseconds == 15 * 60;
}

bool MainWindow::lockis60() const {
    return lockseconds == 60 * 60;
}

bool MainWindow::hidesfromcapture() const {
    return capturehidden();
}
