// The Find commands of the main window: opening the Find dialog, each find step, and the
// dialog's requests.
#include "../lifecycle/messages.h"
#include "finder.h"
#include "mainwindow.h"

void MainWindow::onfind() {
    CHARRANGE selection{};
    SendMessageA(editorcontrol, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    Finder::instance().open(window, editorcontrol, selection);
}

void MainWindow::onfindnext() {
    Finder& finder = Finder::instance();
    if (!finder.ready()) {
        // Nothing has been asked for yet, so the useful answer to F3 is the question.
        onfind();
        return;
    }
    if (finder.findnext() == -1) {
        MessageBoxA(nullptr, text::nomorematches, text::caption, MB_OK);
        SendMessageA(editorcontrol, EM_SETSEL, 0, 0);
        return;
    }
    CHARRANGE match = finder.match();
    SendMessageA(editorcontrol, EM_SETSEL, match.cpMin, match.cpMax);
}

LRESULT MainWindow::onfindrequest(const FINDREPLACEA& request) {
    if (request.Flags & FR_FINDNEXT) onfindnext();
    return 0;
}
