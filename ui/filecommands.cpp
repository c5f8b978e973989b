// The File menu's commands: New, Save, Save As (also read-only), Import and Export text, the
// passphrase change; the plain-text streams behind them and the open and save dialogs.
#include <windows.h>
#include <commdlg.h>
#include <richedit.h>

#include <string>

#include "../lifecycle/startup.h"
#include "editor.h"
#include "mainwindow.h"
#include "mainwindowimpl.h"
#include "passphrase.h"

namespace {

const char emptyrefused[] = "拒絕儲存空白文件 :)";
const char saveerror[] = "儲存檔案錯誤!";
const char loaderror[] = "載入檔案錯誤!";
const char newdocumentname[] = "<新文件>";

// A plain-text file is read into memory in steps of this size beyond its reported length.
const uint32_t readstep = 65536;

// Owns a file handle for the length of one stream.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle(handle) {}
    ~FileHandle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool valid() const { return handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle; }
    void close()
    {
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle;
};

// The whole file into text; false when a read fails.
bool readwhole(HANDLE file, Plaintext& text)
{
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    if (size != INVALID_FILE_SIZE && high == 0 && size < 0xFFFFFFFFu - readstep)
        text.reserve(size + readstep);
    for (;;) {
        uint32_t used = text.size();
        text.resize(used + readstep);
        DWORD got = 0;
        BOOL ok = ReadFile(file, text.data() + used, readstep, &got, nullptr);
        text.resize(used + (ok ? got : 0));
        if (!ok)
            return false;
        if (got == 0)
            return true;
    }
}

DWORD CALLBACK writechunk(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* written)
{
    DWORD done = 0;
    BOOL ok = WriteFile(reinterpret_cast<HANDLE>(cookie), buffer, static_cast<DWORD>(count), &done,
                        nullptr);
    *written = static_cast<LONG>(done);
    return ok && done == static_cast<DWORD>(count) ? 0 : static_cast<DWORD>(-1);
}

void fillfiledialog(OPENFILENAMEA& dialog, HWND owner, const char* filter, char* file,
                    char* folder)
{
    ZeroMemory(&dialog, sizeof dialog);
    // The record without the later extensions, which every version of the dialog accepts.
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    GetCurrentDirectoryA(MAX_PATH, folder);
    dialog.lpstrInitialDir = folder;
}

}  // namespace

bool openfiledialog(const char* label, const char* pattern, HWND owner, std::string& path)
{
    std::string filter = std::string(label) + '\0' + pattern + '\0' + '\0';
    char file[MAX_PATH] = {};
    char folder[MAX_PATH] = {};
    OPENFILENAMEA dialog;
    fillfiledialog(dialog, owner, filter.c_str(), file, folder);
    dialog.Flags = OFN_CREATEPROMPT | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&dialog))
        return false;
    path = file;
    return true;
}

bool savefiledialog(const char* pattern, HWND owner, std::string& path)
{
    std::string filter = std::string(pattern) + '\0' + pattern + '\0' + '\0';
    char file[MAX_PATH] = {};
    char folder[MAX_PATH] = {};
    OPENFILENAMEA dialog;
    fillfiledialog(dialog, owner, filter.c_str(), file, folder);
    dialog.Flags = OFN_CREATEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (!GetSaveFileNameA(&dialog))
        return false;
    path = file;
    std::string::size_type name = path.find_last_of("\\/");
    name = name == std::string::npos ? 0 : name + 1;
    if (path.find('.', name) == std::string::npos)
        path += pattern + 1;
    return true;
}

void MainWindow::recordgeometry()
{
    // The window's own rectangle is the minimised sliver or the whole work area while the window
    // is minimised or maximised; the placement keeps the size it returns to. Only the size counts,
    // so that the placement's workspace coordinates do not matter.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(impl->window, &placement)) {
        GetWindowRect(impl->window, &placement.rcNormalPosition);
        placement.flags = 0;
    }
    const RECT& normal = placement.rcNormalPosition;
    windowgeometry.width = static_cast<uint32_t>(normal.right - normal.left);
    windowgeometry.height = static_cast<uint32_t>(normal.bottom - normal.top);
    windowgeometry.maximized =
        IsZoomed(impl->window) ||
        (IsIconic(impl->window) && (placement.flags & WPF_RESTORETOMAXIMIZED));
}

bool MainWindow::save()
{
    if (textlength() == 0) {
        showerror(emptyrefused);
        return false;
    }
    recordgeometry();
    Document& document = *impl->document;
    if (document.path().empty())
        return saveas(false);
    {
        Plaintext text;
        geteditortext(text);
        document.note().settext(text);
    }
    if (!document.save()) {
        showerror(saveerror);
        return false;
    }
    setmodified(false);
    return true;
}

bool MainWindow::saveas(bool readonly)
{
    if (textlength() == 0) {
        showerror(emptyrefused);
        return false;
    }
    recordgeometry();
    std::string path;
    if (!savefiledialog("*.exe", impl->window, path))
        return false;
    if (fileexists(path.c_str()) &&
        MessageBoxA(impl->window, "檔案已存在 - 覆蓋嗎?", "Hushpad", MB_YESNO) != IDYES)
        return false;
    Document& document = *impl->document;
    SealedNote& note = document.note();
    if (!note.haskey()) {
        Plaintext passphrase;
        if (!asknewpassphrase(passphrase, impl->window))
            return false;
        note.setkey(passphrase);
    }
    {
        Plaintext text;
        geteditortext(text);
        note.settext(text);
    }
    bool wasreadonly = note.readonly();
    note.setreadonly(readonly);
    if (!document.saveas(path)) {
        // The note was not written, so it must stay what the editor and the File menu show.
        note.setreadonly(wasreadonly);
        showerror(saveerror);
        return false;
    }
    setreadonly(readonly);
    setmodified(false);
    settitle(nullptr);
    return true;
}

void MainWindow::newdocument()
{
    if (!querysave())
        return;
    setreadonly(false);
    seteditortext(Plaintext());
    Document& document = *impl->document;
    document.note().clearkey();
    document.note().setreadonly(false);
    document.clear();
    settitle(newdocumentname);
}

void MainWindow::importtext()
{
    if (!querysave())
        return;
    std::string path;
    if (!openfiledialog("文字檔案 (*.txt)", "*.txt", impl->window, path))
        return;
    if (streamin(path.c_str()) != StreamResult::ok)
        showerror(loaderror);
}

void MainWindow::exporttext()
{
    std::string path;
    if (!savefiledialog("*.txt", impl->window, path))
        return;
    if (streamout(path.c_str()) != StreamResult::ok)
        showerror(saveerror);
}

void MainWindow::setpassphrase()
{
    {
        Plaintext passphrase;
        if (!asknewpassphrase(passphrase, impl->window))
            return;
        impl->document->changepassphrase(passphrase);
    }
    // The text is unchanged, but the carrier still holds the old passphrase until the next save.
    setmodified(true);
}

StreamResult MainWindow::streamin(const char* path)
{
    FileHandle file(CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.valid())
        return StreamResult::notopened;
    // Read all of it before the editor is touched: a read that fails part-way must not leave
    // half a file in place of the user's text.
    Plaintext text;
    if (!readwhole(file.get(), text))
        return StreamResult::failed;
    file.close();
    streamplaintext(impl->editor, text, SF_TEXT);
    return StreamResult::ok;
}

StreamResult MainWindow::streamout(const char* path)
{
    FileHandle file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file.valid())
        return StreamResult::notopened;
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(file.get()), 0, writechunk};
    SendMessageA(impl->editor, EM_STREAMOUT, SF_TEXT, reinterpret_cast<LPARAM>(&stream));
    if (stream.dwError == 0)
        return StreamResult::ok;
    // Only an ordinary file is a partial export worth removing; a device or a pipe is left be.
    bool disk = GetFileType(file.get()) == FILE_TYPE_DISK;
    file.close();
    if (disk)
        DeleteFileA(path);
    return StreamResult::failed;
}
