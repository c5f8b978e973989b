// The real Hushpad.exe for the web page's tests, driven under Wine as a user would: it seals a
// note with Save As, or opens a carrier with its passphrase and writes out what its editor shows.
//
//   webpeer make EXE CARRIER INPUT     INPUT: the passphrase on its first line, the text after it
//   webpeer show CARRIER INPUT OUTPUT  INPUT: the passphrase; OUTPUT gets the editor's text
//   webpeer seal EXE CARRIER INPUT     INPUT: the passphrase's bytes as stored, then the text:
//                                      a carrier sealed by the container as an older version
//                                      sealed it (no window)
//
// Paths are Linux paths; files are UTF-8. Passphrases and text go in as UTF-16, typed with real
// keystrokes (the text) or set in the dialogs' fields (the passphrase), so any code page of the
// Wine that runs this serves. Exit 0 when done, 1 with the reason on standard error.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "../../ui/resource.h"
#include "driver.h"
#include "uitest.h"

namespace {

int fail(const char* why) {
    std::fprintf(stderr, "webpeer: %s\n", why);
    return 1;
}

std::wstring wide(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
    return out;
}

std::string narrow(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr,
                        nullptr);
    return out;
}

// The passphrase (first line) and the text after it, from a UTF-8 file.
bool readinput(const std::string& path, std::wstring& passphrase, std::wstring& text) {
    std::string bytes;
    if (!driver::readfile(driver::windowspath(path), bytes)) return false;
    size_t end = bytes.find('\n');
    passphrase = wide(bytes.substr(0, end));
    text = end == std::string::npos ? L"" : wide(bytes.substr(end + 1));
    return true;
}

// The visible dialog of process (0: any) that holds control.
HWND dialogwith(DWORD process, int control) {
    driver::WindowQuery query;
    query.classname = "#32770";
    query.processid = process;
    query.control = control;
    return driver::waitwindow(query);
}

bool answer(HWND dialog, const std::wstring& passphrase, bool twice) {
    return dialog && driver::setitemwidetext(dialog, IDC_PASSPHRASE1, passphrase) &&
           (!twice || driver::setitemwidetext(dialog, IDC_PASSPHRASE2, passphrase)) &&
           driver::click(dialog, IDC_PASSOK) && driver::waitgone(dialog);
}

void close(uitest::Session& session) {
    driver::close(session.main);
    DWORD code = 0;
    session.process.wait(driver::kwait, code);
}

int make(const std::string& exe, const std::string& carrier, const std::string& input) {
    std::wstring passphrase, text;
    if (!readinput(input, passphrase, text)) return fail("cannot read the input");
    uitest::Session session;
    if (!uitest::start(session, driver::windowspath(exe))) return fail("Hushpad did not start");
    // Typed as the keyboard gives it: the lines' characters, and the Enter key between them.
    std::wstring typed;
    for (wchar_t c : text)
        if (c != L'\r') typed += c;
    size_t from = 0;
    for (;;) {
        size_t end = typed.find(L'\n', from);
        std::wstring line = typed.substr(from, end == std::wstring::npos ? end : end - from);
        if (!line.empty()) uitest::typetext(session.main, line);
        if (end == std::wstring::npos) break;
        driver::sendkeys(VK_RETURN);
        from = end + 1;
    }
    // Typed keys wait in the input queue behind posted commands: Save As only once all arrived.
    std::wstring shown;
    for (wchar_t c : typed)
        shown += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
    std::wstring seen;
    if (!uitest::waitwidetext(session.editor, shown, &seen)) {
        std::fprintf(stderr, "webpeer: the editor shows %s\n", narrow(seen).c_str());
        return fail("the typed text did not arrive");
    }
    std::string target = driver::windowspath(carrier);
    uitest::choose(session.main, IDM_SAVEAS);
    if (!uitest::answerfiledialog(session.id(), target)) return fail("no Save As dialog");
    if (!answer(dialogwith(session.id(), IDC_PASSPHRASE2), passphrase, true))
        return fail("no new-passphrase dialog");
    if (!uitest::eventually([&] { return driver::fileexists(target); }))
        return fail("the carrier was not saved");
    close(session);
    return 0;
}

int show(const std::string& carrier, const std::string& input, const std::string& output) {
    std::wstring passphrase, text;
    if (!readinput(input, passphrase, text)) return fail("cannot read the input");
    // The carrier hands over to a temporary copy of itself, whose prompt is answered.
    driver::Process handover;
    if (!handover.start(driver::quote(driver::windowspath(carrier))))
        return fail("the carrier did not start");
    HWND prompt = dialogwith(0, IDC_PASSPHRASE1);
    if (!prompt) return fail("no passphrase prompt");
    DWORD copy = driver::windowprocess(prompt);
    if (!answer(prompt, passphrase, false)) return fail("the prompt did not take the passphrase");
    uitest::Session session;
    if (!session.process.attach(copy)) return fail("cannot follow the temporary copy");
    session.main = uitest::waitmain(copy);
    if (!session.main) return fail("the passphrase did not open the note");
    session.editor = uitest::editorof(session.main);
    std::wstring shown;
    uitest::eventually([&] {
        shown = driver::widetext(session.editor);
        return !shown.empty();
    });
    bool written = driver::writefile(driver::windowspath(output), narrow(shown));
    close(session);
    return written ? 0 : fail("cannot write the output");
}

int seal(const std::string& exe, const std::string& carrier, const std::string& input) {
    std::string bytes;
    if (!driver::readfile(driver::windowspath(input), bytes)) return fail("cannot read the input");
    size_t end = bytes.find('\n');
    uitest::Note note;
    note.text = end == std::string::npos ? "" : bytes.substr(end + 1);
    if (!uitest::makecarrier(driver::windowspath(exe), driver::windowspath(carrier),
                             bytes.substr(0, end), note))
        return fail("cannot make the carrier");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "make" && argc == 5) return make(argv[2], argv[3], argv[4]);
    if (command == "show" && argc == 5) return show(argv[2], argv[3], argv[4]);
    if (command == "seal" && argc == 5) return seal(argv[2], argv[3], argv[4]);
    return fail("usage: webpeer make EXE CARRIER INPUT | show CARRIER INPUT OUTPUT | seal EXE "
                "CARRIER INPUT");
}
