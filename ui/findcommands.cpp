// The Find and Replace commands of the main window: opening their dialogs, each find step, and
// the dialogs' requests.
#include <cstdint>
#include <cwchar>

#include "../container/notelimit.h"
#include "../container/os.h"
#include "../lifecycle/errorbox.h"
#include "../lifecycle/handles.h"
#include "../lifecycle/messages.h"
#include "editor.h"
#include "finder.h"
#include "mainwindow.h"

namespace {

// The selection as the dialogs' search text: true with it in field when it is one line that
// fits the field's 255 characters.
bool onelineselection(HWND editor, const CHARRANGE& selection, wchar_t (&field)[256]) {
    LONG length = selection.cpMax - selection.cpMin;
    if (length <= 0 || length > 255) return false;
    field[0] = L'\0';
    SendMessageW(editor, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(field));
    field[255] = L'\0';
    return !std::wcspbrk(field, L"\r\n");
}

// The editor's position of code unit offset of wide (UTF-16LE, line breaks CR LF): a CR LF pair
// takes one position.
LONG controlposition(const Plaintext& wide, size_t offset) {
    auto units = reinterpret_cast<const wchar_t*>(wide.data());
    size_t position = offset;
    for (size_t i = 1; i < offset; ++i)
        if (units[i - 1] == L'\r' && units[i] == L'\n') --position;
    return static_cast<LONG>(position);
}

// Whether Replace All puts its result into a new control rather than over the span in this one:
// Wine's control takes time growing with the square of a span it replaces (about 20 s for a
// million units), a new one time growing with the text it takes in (about 1.4 s a million), so
// past span * span / 65536 > length the new control is the cheaper. Windows' control is quick
// either way.
bool replacesbyrebuilding(size_t span, size_t length) {
    return static_cast<uint64_t>(span) * span / 65536 > length;
}

// Where match shows on the screen: from the top of its first character down lineheight pixels
// past the top of the character after it, across the whole editor when it runs onto another row.
RECT matcharea(HWND editor, const CHARRANGE& match, int lineheight) {
    POINTL first{}, after{};
    SendMessageW(editor, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&first), match.cpMin);
    SendMessageW(editor, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&after), match.cpMax);
    RECT area{first.x, first.y, after.x, after.y + lineheight};
    if (after.y != first.y || after.x < first.x) {
        RECT client{};
        GetClientRect(editor, &client);
        area.left = client.left;
        area.right = client.right;
    }
    MapWindowPoints(editor, nullptr, reinterpret_cast<POINT*>(&area), 2);
    return area;
}

// The height of a row of the editor in font at zoom percent.
int rowheight(HWND editor, HFONT font, int zoom) {
    UniqueWindowDC dc(WindowDC{editor, GetDC(editor)});
    HGDIOBJ before = SelectObject(dc.get().dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.get().dc, &metrics);
    SelectObject(dc.get().dc, before);
    return MulDiv(metrics.tmHeight + metrics.tmExternalLeading, zoom, 100);
}

}  // namespace

void MainWindow::opensearch(Finder::Dialog kind) {
    CHARRANGE selection{};
    SendMessageW(editorcontrol, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    wchar_t field[256];
    bool prefill = onelineselection(editorcontrol, selection, field);
    Finder::instance().open(window, editorcontrol, selection, kind, prefill ? field : nullptr);
    securewipe(field, sizeof field);
}

void MainWindow::onfind() {
    opensearch(Finder::Dialog::find);
}

void MainWindow::onreplace() {
    if (!writableeditor()) return;
    opensearch(Finder::Dialog::replace);
}

void MainWindow::onfindnext() {
    findstep(SearchWay::onward);
}

void MainWindow::onfindprevious() {
    findstep(SearchWay::backward);
}

void MainWindow::findstep(SearchWay way) {
    Finder& finder = Finder::instance();
    if (!finder.ready()) {
        // Nothing has been asked for yet, so the useful answer to F3 is the question.
        onfind();
        return;
    }
    if ((way == SearchWay::backward ? finder.findprevious() : finder.findnext()) == -1) {
        MessageBoxW(nullptr, text::nomorematches, text::caption, MB_OK);
        SendMessageW(editorcontrol, EM_SETSEL, 0, 0);
        return;
    }
    CHARRANGE match = finder.match();
    SendMessageW(editorcontrol, EM_SETSEL, match.cpMin, match.cpMax);
    // As Notepad's, the dialog gets out of the way of what it found.
    int row = rowheight(editorcontrol, editorfont.get(), zoom);
    finder.uncover(matcharea(editorcontrol, match, row));
}

void MainWindow::replaceselection() {
    Finder& finder = Finder::instance();
    CHARRANGE selection{};
    SendMessageW(editorcontrol, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    if (finder.ismatch(selection)) {
        SendMessageW(editorcontrol, EM_REPLACESEL, TRUE,
                     reinterpret_cast<LPARAM>(finder.replacement()));
        SendMessageW(editorcontrol, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
        // Past the replacement, so a replacement that holds the search text is not found again.
        finder.continuefrom(selection.cpMax);
    } else {
        finder.continuefrom(selection.cpMin);
    }
    findstep(SearchWay::onward);
}

bool MainWindow::replacespan(Plaintext& wide, Plaintext& replaced, size_t from, size_t to) {
    // Only the span from the first match to the last one is put back: the editor's cost grows
    // with the text it takes out (under Wine with its square).
    LONG start = controlposition(wide, from), end = controlposition(wide, to);
    LONG length = controlposition(wide, wide.size() / 2);
    LONG added = controlposition(replaced, replaced.size() / 2);
    if (length - (end - start) + added > static_cast<LONG>(notelimit)) {
        // Beyond the editor's limit: nothing changes, and the user is told why.
        MessageBoxW(window, text::toolong, text::caption, MB_OK | MB_ICONWARNING);
        return false;
    }
    // Replacements can join a line past the limit the editor can lay out.
    LineMeter meter;
    auto units = reinterpret_cast<const wchar_t*>(wide.data());
    meter.add(units, from);
    meter.add(reinterpret_cast<const wchar_t*>(replaced.data()), replaced.size() / 2);
    meter.add(units + to, wide.size() / 2 - to);
    if (meter.over) {
        MessageBoxW(window, text::linetoolong, text::caption, MB_OK | MB_ICONWARNING);
        return false;
    }
    if (replacesbyrebuilding(to - from, wide.size() / 2)) {
        Plaintext whole;
        whole.reserve(static_cast<uint32_t>(wide.size() - (to - from) * 2 + replaced.size()));
        whole.append(wide.data(), static_cast<uint32_t>(from * 2));
        whole.append(replaced.data(), replaced.size());
        whole.append(wide.data() + to * 2, static_cast<uint32_t>(wide.size() - to * 2));
        wide.clear();
        replaced.clear();
        return takebulkresult(whole, start + added);
    }
    // The control's allocations for the new span come before anything of it changes.
    if (!makeroom(added, Room::insert)) {
        showerror(text::nomemory);
        return false;
    }
    wide.clear();
    putspan(start, end, replaced);
    return true;
}

void MainWindow::replaceall() {
    uint32_t count = 0;
    {
        WaitCursor waiting;
        Plaintext wide, replaced;
        getwidetext(editorcontrol, wide);
        size_t from = 0, to = 0;
        count = Finder::instance().replaceall(wide, replaced, from, to);
        if (count != 0 && !replacespan(wide, replaced, from, to)) return;
    }
    if (count == 0) {
        MessageBoxW(nullptr, text::nomorematches, text::caption, MB_OK);
        return;
    }
    wchar_t message[64];
    wsprintfW(message, count == 1 ? text::replacedone : text::replacedcount,
              static_cast<unsigned>(count));
    // A notice, owned by the window as every notice but "No more matches." is.
    MessageBoxW(window, message, text::caption, MB_OK);
}

void MainWindow::putspan(LONG start, LONG end, Plaintext& replaced) {
    const wchar_t terminator = 0;
    replaced.append(&terminator, sizeof terminator);
    // One step on the undo list: the span is selected and the new text put over the selection,
    // as a paste does.
    SendMessageW(editorcontrol, EM_SETSEL, start, end);
    SETTEXTEX how{ST_SELECTION | ST_KEEPUNDO, 1200};
    SendMessageW(editorcontrol, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how),
                 reinterpret_cast<LPARAM>(replaced.data()));
    SendMessageW(editorcontrol, EM_SCROLLCARET, 0, 0);
}

LRESULT MainWindow::onfindrequest(const FINDREPLACEW& request) {
    bool writable = writableeditor();
    if (request.Flags & FR_FINDNEXT)
        onfindnext();
    else if ((request.Flags & FR_REPLACE) && writable)
        replaceselection();
    else if ((request.Flags & FR_REPLACEALL) && writable)
        replaceall();
    return 0;
}
