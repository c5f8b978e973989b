// Runs of the real Hushpad.exe: starting, finishing with the boxes shown, the prompt.
#include "programs.h"

namespace programs {

const std::string& programbytes() {
    static const std::string bytes = [] {
        std::string out;
        driver::readfile(driver::hushpadexe(), out);
        return out;
    }();
    return bytes;
}

std::string folderwithprogram(const std::string& folder, std::string& program, const char* name) {
    std::string path = driver::freshfolder(folder);
    program = path + name;
    if (path.empty() || !CopyFileA(driver::hushpadexe().c_str(), program.c_str(), FALSE))
        return "";
    return path;
}

std::string tempdir() {
    char path[MAX_PATH];
    DWORD n = GetTempPathA(sizeof path, path);
    return std::string(path, n);
}

std::set<std::string> copiesin(const std::string& folder) {
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "Hushpad-*.exe").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.insert(data.cFileName);
    while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

bool start(driver::Process& process, const std::string& exe, const std::string& arguments) {
    return process.start(driver::quote(exe) + " " + arguments);
}

Ending finish(driver::Process& process, DWORD timeout) {
    Ending ending;
    DWORD begin = GetTickCount();
    while (!(ending.ended = process.wait(20, ending.code))) {
        driver::WindowQuery main;
        main.classname = kmainclass;
        main.processid = process.id();
        if (driver::findwindow(main)) ending.mainwindow = true;
        if (HWND box = driver::waitmessagebox(process.id(), 0)) {
            ending.boxes.push_back(driver::messagetext(box));
            driver::click(box, IDOK);
            driver::waitgone(box);
        }
        if (GetTickCount() - begin > timeout) break;
    }
    return ending;
}

Ending run(const std::string& exe, const std::string& arguments) {
    driver::Process process;
    if (!start(process, exe, arguments)) return Ending();
    return finish(process);
}

bool answerprompt(DWORD process, const std::string& passphrase, DWORD* owner, bool cancel) {
    HWND prompt = driver::waitdialog(kpromptcaption, process);
    if (!prompt) return false;
    if (owner) *owner = driver::windowprocess(prompt);
    if (!driver::setitemtext(prompt, 1001, passphrase)) return false;
    return driver::click(prompt, cancel ? 4 : 3) && driver::waitgone(prompt);
}

HWND waitmain(DWORD process, DWORD timeout) {
    driver::WindowQuery query;
    query.classname = kmainclass;
    query.processid = process;
    return driver::waitwindow(query, timeout);
}

}  // namespace programs
