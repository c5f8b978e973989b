// The File menu's commands: New, Open, Save, Save As (also read-only), Import and Export text,
// the passphrase change; the save question, dropped files, the plain-text streams behind them
// and the open and save dialogs.
#include <windows.h>
#include <commdlg.h>
#include <richedit.h>

#include <string>

#include "../container/carrier.h"
#include "../container/notelimit.h"
#include "../container/os.h"
#include "../container/programfile.h"
#include "../container/win32/widen.h"
#include "../lifecycle/handles.h"
#include "../lifecycle/messages.h"
#include "../lifecycle/errorbox.h"
#include "../lifecycle/relaunch.h"
#include "editor.h"
#include "mainwindow.h"
#include "passphrase.h"

namespace {

const unsigned char utf8mark[] = {0xEF, 0xBB, 0xBF};

// A plain-text file is read and written in steps of this size; reading reserves one step beyond
// the file's reported length.
const uint32_t filestep = 65536;

// The whole file into text; false when a read fails.
bool readwhole(HANDLE file, Plaintext& text) {
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    if (size != INVALID_FILE_SIZE && high == 0 && size < 0xFFFFFFFFu - filestep)
        text.reserve(size + filestep);
    for (;;) {
        uint32_t used = text.size();
        text.resize(used + filestep);
        DWORD got = 0;
        BOOL ok = ReadFile(file, text.data() + used, filestep, &got, nullptr);
        text.resize(used + (ok ? got : 0));
        if (!ok) return false;
        if (got == 0) return true;
    }
}

// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing beyond
// U+10FFFF) holding at least one character beyond ASCII. Plain ASCII reads the same in the ANSI
// code page, and text in the ANSI code page is hardly ever well-formed UTF-8 as well.
bool isutf8beyondascii(const unsigned char* bytes, uint32_t size) {
    bool beyond = false;
    for (uint32_t i = 0; i < size;) {
        unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        uint32_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : low;
            high = lead == 0xED ? 0x9F : high;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : low;
            high = lead == 0xF4 ? 0x8F : high;
        } else {
            return false;
        }
        if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high) return false;
        for (uint32_t k = 2; k < length; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
        i += length;
        beyond = true;
    }
    return beyond;
}

// What a text file's bytes hold: the decoded forms become the editor's UTF-16.
enum class TextEncoding { ansi, utf8, utf8marked, utf16le, utf16be };

TextEncoding textencoding(const Plaintext& raw) {
    const unsigned char* bytes = raw.data();
    uint32_t size = raw.size();
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return TextEncoding::utf8marked;
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return TextEncoding::utf16le;
    if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return TextEncoding::utf16be;
    if (isutf8beyondascii(bytes, size)) return TextEncoding::utf8;
    return TextEncoding::ansi;
}

// wide := the UTF-16LE text of raw, read as encoding, without its byte-order mark.
void decodetext(const Plaintext& raw, TextEncoding encoding, Plaintext& wide) {
    const unsigned char* bytes = raw.data();
    uint32_t size = raw.size();
    if (encoding != TextEncoding::utf16le && encoding != TextEncoding::utf16be) {
        uint32_t skip = encoding == TextEncoding::utf8marked ? 3 : 0;
        UINT codepage = encoding == TextEncoding::ansi ? CP_ACP : CP_UTF8;
        auto from = reinterpret_cast<const char*>(bytes + skip);
        int count = static_cast<int>(size - skip);
        int units = count ? MultiByteToWideChar(codepage, 0, from, count, nullptr, 0) : 0;
        wide.resize(static_cast<uint32_t>(units) * 2);
        if (units)
            MultiByteToWideChar(codepage, 0, from, count, reinterpret_cast<wchar_t*>(wide.data()),
                                units);
        return;
    }
    // A last odd byte is half a code unit: nothing to show for it.
    wide.append(bytes + 2, (size - 2) & ~1u);
    if (encoding == TextEncoding::utf16be) {
        unsigned char* units = wide.data();
        for (uint32_t i = 0; i + 1 < wide.size(); i += 2) {
            unsigned char first = units[i];
            units[i] = units[i + 1];
            units[i + 1] = first;
        }
    }
}

// Writes bytes as the whole of path, replacing the file; true when all of them were written.
// False when the file cannot be made, and then nothing is there that was not before.
bool writetextfile(const char* path, const Plaintext& bytes) {
    std::wstring name = widen(path);
    UniqueFile file(
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return false;
    uint32_t done = 0;
    while (done < bytes.size()) {
        DWORD step = bytes.size() - done < filestep ? bytes.size() - done : filestep;
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data() + done, step, &written, nullptr) || written == 0)
            break;
        done += written;
    }
    if (done == bytes.size()) return true;
    // Only an ordinary file is a partial export worth removing; a device or a pipe is left be.
    bool disk = GetFileType(file.get()) == FILE_TYPE_DISK;
    file.reset();
    if (disk) DeleteFileW(name.c_str());
    return false;
}

// Where the extension of path's file name starts (its last dot), or npos for a name without
// one. No byte of a UTF-8 character beyond ASCII is a dot or a separator.
std::wstring::size_type extensionat(const std::wstring& path) {
    std::wstring::size_type dot = path.find_last_of(L"./\\");
    return dot != std::wstring::npos && path[dot] == L'.' ? dot : std::wstring::npos;
}

// A carrier has to end in ".exe" to start on a double-click, so it gets one unless it already
// has it, whatever other dots the name holds ("notes v1.2"). A text file keeps any extension
// the user gave.
void addextension(std::wstring& path, const wchar_t* extension) {
    std::wstring::size_type dot = extensionat(path);
    bool carrier = CompareStringOrdinal(extension, -1, L".exe", -1, TRUE) == CSTR_EQUAL;
    if (dot == std::wstring::npos ||
        (carrier && CompareStringOrdinal(path.c_str() + dot, -1, L".exe", -1, TRUE) != CSTR_EQUAL))
        path += extension;
}

void fillfiledialog(OPENFILENAMEW& dialog, HWND owner, const wchar_t* filter, wchar_t* file,
                    wchar_t* folder) {
    ZeroMemory(&dialog, sizeof dialog);
    // The record without the later extensions, which every version of the dialog accepts.
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    GetCurrentDirectoryW(MAX_PATH, folder);
    dialog.lpstrInitialDir = folder;
}

// Why path is not started as a carrier (the text the user reads), or null for a complete program
// whose PE checksum matches and whose version resource names Hushpad, with a sound note behind
// it. Anything else may be any program at all, which Hushpad must never run on the user's behalf.
// Every build before the checksum was set left it 0, and their carriers must still open: a
// complete program without a checksum is started as it always was; one that is set must match.
const wchar_t* carrierrefusal(const std::string& path) {
    CarrierInfo found = findtrailer(path);
    if (found.state == CarrierState::missing || found.state == CarrierState::unreadable)
        return text::loaderror;
    ProgramFacts facts = programfacts(path, found.trailer ? found.offset : found.filesize);
    if (!facts.image) return text::notaprogram;
    if (!facts.hushpad || found.state == CarrierState::nonote) return text::notacarrier;
    bool startable = facts.complete && (facts.checksummatches || !facts.checksumset);
    if (found.state != CarrierState::note || !startable) return text::carrierdamaged;
    // The note itself, parsed (nothing deciphered): started, a damaged one would only show the
    // load error from a process of its own.
    SealedNote note;
    CarrierInfo read = readcarrier(path, note);
    if (read.state == CarrierState::damaged) return text::notedamaged;
    if (read.state != CarrierState::note) return text::loaderror;
    return nullptr;
}

// Starts path with no arguments in its own folder, as the shell does on a double-click. False
// when no process was made.
bool startcarrier(const std::string& path) {
    std::wstring program = widen(path);
    std::wstring commandline = L"\"" + program + L"\"";
    std::wstring folder = widen(path.substr(0, dirpartsize(path)));
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), &commandline[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &start, &started))
        return false;
    UniqueHandle process(started.hProcess);
    UniqueHandle thread(started.hThread);
    return true;
}

}  // namespace

bool openfiledialog(const wchar_t* label, const wchar_t* pattern, HWND owner, std::string& path) {
    std::wstring filter = std::wstring(label) + L'\0' + pattern + L'\0' + L'\0';
    wchar_t file[MAX_PATH] = {};
    wchar_t folder[MAX_PATH] = {};
    OPENFILENAMEW dialog;
    fillfiledialog(dialog, owner, filter.c_str(), file, folder);
    dialog.Flags = OFN_CREATEPROMPT | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&dialog)) return false;
    // A name UTF-8 cannot spell (a lone surrogate) names no file the program can reach.
    path = narrow(file);
    return !path.empty();
}

bool savefiledialog(const wchar_t* pattern, HWND owner, std::string& path) {
    std::wstring filter = std::wstring(pattern) + L'\0' + pattern + L'\0' + L'\0';
    // Kept from one round to the next, so the dialog comes back with the name it gave.
    wchar_t file[MAX_PATH] = {};
    wchar_t folder[MAX_PATH] = {};
    for (;;) {
        OPENFILENAMEW dialog;
        fillfiledialog(dialog, owner, filter.c_str(), file, folder);
        dialog.Flags = OFN_CREATEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
        if (!GetSaveFileNameW(&dialog)) return false;
        std::wstring chosen = file;
        addextension(chosen, pattern + 1);
        path = narrow(chosen.c_str());
        if (path.empty()) return false;
        // Asked here rather than by the dialog, since only now is the final name known.
        if (!fileexists(path.c_str()) ||
            MessageBoxW(owner, text::replacequestion, text::caption, MB_YESNO) == IDYES)
            return true;
    }
}

WindowGeometry MainWindow::geometry() const {
    // The window's own rectangle is the minimised sliver or the whole work area while the window
    // is minimised or maximised; the placement keeps the size it returns to. Only the size counts,
    // so that the placement's workspace coordinates do not matter.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement)) {
        GetWindowRect(window, &placement.rcNormalPosition);
        placement.flags = 0;
    }
    const RECT& normal = placement.rcNormalPosition;
    WindowGeometry taken;
    taken.width = static_cast<uint32_t>(normal.right - normal.left);
    taken.height = static_cast<uint32_t>(normal.bottom - normal.top);
    taken.maximized =
        IsZoomed(window) || (IsIconic(window) && (placement.flags & WPF_RESTORETOMAXIMIZED));
    return taken;
}

bool MainWindow::querysave() {
    if (!modified()) return true;
    switch (MessageBoxW(window, text::savequestion, text::caption, MB_YESNOCANCEL)) {
    case IDYES:
        return save(Destination::itscarrier);
    case IDNO:
        return true;
    default:
        return false;
    }
}

bool MainWindow::save(Destination destination) {
    // Refused before any dialog: there is nothing to choose a file for.
    if (textlength() == 0) {
        showerror(text::emptyrefused);
        return false;
    }
    const SaveSource source{programpath, geometry()};
    Document& document = *opendocument;
    SealedNote& note = document.note();
    bool newcarrier = destination != Destination::itscarrier || document.path().empty();
    if (!newcarrier && note.readonly()) {
        showerror(text::readonlyrefused);
        return false;
    }
    // Held open by a backup tool or an editor: nothing changed it, but it cannot be replaced
    // until that program lets it go, and the user needs to hear that rather than a question.
    if (!newcarrier && document.carrierinuse()) {
        showerror(text::carrierinuse);
        return false;
    }
    // Another window, hushpad-cli, another computer or a restore has written the carrier since
    // this window read or saved it: replacing it without a word would lose what they wrote. A
    // carrier that is gone is written anew.
    if (!newcarrier && document.changedelsewhere()) {
        switch (MessageBoxW(window, text::changedelsewhere, text::caption, MB_YESNOCANCEL)) {
        case IDYES:
            break;
        case IDNO:
            newcarrier = true;
            break;
        default:
            return false;
        }
    }
    std::string path;
    if (newcarrier) {
        if (!savefiledialog(L"*.exe", window, path)) return false;
        if (!note.haskey()) {
            Plaintext passphrase;
            if (!asknewpassphrase(passphrase, window)) return false;
            note.setkey(passphrase);
        }
    }
    WaitCursor waiting;
    {
        Plaintext text;
        geteditortext(editorcontrol, text);
        note.settext(text);
    }
    if (!newcarrier) {
        if (!document.save(source)) {
            showerror(text::saveerror);
            return false;
        }
        // The replace gave the carrier a new identity: the next start must still find us.
        recordeditor(document.path());
        setmodified(false);
        return true;
    }
    bool wasreadonly = note.readonly();
    bool readonly = destination == Destination::newreadonlycarrier;
    note.setreadonly(readonly);
    if (!document.saveas(path, source)) {
        // The note was not written, so it must stay what the editor and the File menu show.
        note.setreadonly(wasreadonly);
        showerror(text::saveerror);
        return false;
    }
    // From now on a start of the new carrier brings this window forward.
    recordeditor(document.path());
    setreadonly(readonly);
    setmodified(false);
    settitle(nullptr);
    return true;
}

void MainWindow::onsave() {
    save(Destination::itscarrier);
}

void MainWindow::onsaveas() {
    save(Destination::newcarrier);
}

void MainWindow::onsaveasreadonly() {
    save(Destination::newreadonlycarrier);
}

void MainWindow::onnew() {
    if (!querysave()) return;
    setreadonly(false);
    {
        WaitCursor waiting;
        if (!emptyfast()) seteditortext(editorcontrol, Plaintext());
    }
    Document& document = *opendocument;
    document.note().clearkey();
    document.note().setreadonly(false);
    document.clear();
    settitle(text::newdocumentname);
}

void MainWindow::onopen() {
    std::string path;
    if (!openfiledialog(text::carrierfiles, L"*.exe", window, path)) return;
    // Shared for reading only: nobody can change the file between the checks and the start, so
    // the program that runs is the one that was checked.
    UniqueFile held(CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    const wchar_t* refusal = held ? carrierrefusal(path) : text::loaderror;
    if (!refusal && !startcarrier(path)) refusal = text::carriernotstarted;
    if (refusal) showerror(refusal);
}

void MainWindow::onimporttext() {
    if (!querysave()) return;
    std::string path;
    if (!openfiledialog(text::textfiles, L"*.txt", window, path)) return;
    switch (streamin(path.c_str())) {
    case StreamResult::ok:
        break;
    case StreamResult::toolong:
        showerror(text::toolong);
        break;
    case StreamResult::longline:
        showerror(text::linetoolong);
        break;
    case StreamResult::nomemory:
        showerror(text::nomemory);
        break;
    default:
        showerror(text::loaderror);
    }
}

void MainWindow::onexporttext() {
    std::string path;
    if (!savefiledialog(L"*.txt", window, path)) return;
    Plaintext bytes;
    if (!exportbytes(bytes)) return;
    if (!writetextfile(path.c_str(), bytes)) showerror(text::saveerror);
}

void MainWindow::onsetpassphrase() {
    {
        Plaintext passphrase;
        if (!asknewpassphrase(passphrase, window)) return;
        opendocument->changepassphrase(passphrase);
    }
    // The text is unchanged, but the carrier still holds the old passphrase until the next save.
    setmodified(true);
}

LRESULT MainWindow::oncopydata(const COPYDATASTRUCT& data) const {
    if (data.dwData != editorquery || data.cbData < sizeof(wchar_t)) return 0;
    // Another process wrote it: only as much as it says it sent, ended here whatever it holds.
    std::wstring asked(static_cast<const wchar_t*>(data.lpData), data.cbData / sizeof(wchar_t));
    asked.resize(asked.find(L'\0') == std::wstring::npos ? asked.size() : asked.find(L'\0'));
    const std::string& mine = opendocument->path();
    return mine.empty() || othercarrier(mine, narrow(asked.c_str())) ? 0 : 1;
}

LRESULT MainWindow::ondropfiles(HDROP drop) {
    UniqueDrop dropped(drop);
    // A read-only note takes no text from a file, as Import is refused for it.
    if (opendocument->note().readonly()) {
        showerror(text::readonlyrefused);
    } else if (querysave()) {
        // A longer name would come cut short, naming another file or none.
        wchar_t path[MAX_PATH] = {};
        UINT n = DragQueryFileW(drop, 0, nullptr, 0);
        if (n == 0) return 0;
        StreamResult result = n < MAX_PATH && DragQueryFileW(drop, 0, path, MAX_PATH)
                                  ? streamin(narrow(path).c_str())
                                  : StreamResult::failed;
        if (result == StreamResult::failed) showerror(text::loaderror);
        if (result == StreamResult::toolong) showerror(text::toolong);
        if (result == StreamResult::longline) showerror(text::linetoolong);
        if (result == StreamResult::nomemory) showerror(text::nomemory);
    }
    return 0;
}

MainWindow::StreamResult MainWindow::streamin(const char* path) {
    WaitCursor waiting;
    UniqueFile file(
        CreateFileW(widen(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return StreamResult::notopened;
    // Read all of it before the editor is touched: a read that fails part-way must not leave
    // half a file in place of the user's text.
    Plaintext text;
    if (!readwhole(file.get(), text)) return StreamResult::failed;
    file.reset();
    Plaintext wide;
    decodetext(text, textencoding(text), wide);
    text.clear();
    // Wine's control would take it, Windows' would cut it.
    if (controllength(wide) > static_cast<LONG>(notelimit)) return StreamResult::toolong;
    if (haslonglines(wide)) return StreamResult::longline;
    if (!makeroom(controllength(wide), Room::wholetext)) return StreamResult::nomemory;
    emptyfast();
    fillcontrol(editorcontrol, wide);
    return StreamResult::ok;
}

bool MainWindow::exportbytes(Plaintext& bytes) {
    Plaintext wide;
    getwidetext(editorcontrol, wide);
    auto units = reinterpret_cast<const wchar_t*>(wide.data());
    int count = static_cast<int>(wide.size() / 2);
    // No best fit: a look-alike is not the character (≠ would become =), so it counts as lost.
    BOOL lost = FALSE;
    int n = count ? WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, units, count, nullptr, 0,
                                        nullptr, &lost)
                  : 0;
    if (lost) {
        int answer = MessageBoxW(window, text::unconvertible, text::caption, MB_YESNOCANCEL);
        if (answer == IDYES) {
            Plaintext body;
            toutf8(wide, body);
            bytes.reserve(sizeof utf8mark + body.size());
            bytes.append(utf8mark, sizeof utf8mark);
            bytes.append(body.data(), body.size());
            return true;
        }
        if (answer != IDNO) return false;
    }
    bytes.resize(static_cast<uint32_t>(n));
    if (n)
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, units, count,
                            reinterpret_cast<char*>(bytes.data()), n, nullptr, nullptr);
    return true;
}
