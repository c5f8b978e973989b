// The numbers other programs send: every command's id, written out here by hand and not read from
// resource.h, so that a renumbering fails this test. Scripts, accessibility tools and keyboard
// remappers post WM_COMMAND with these numbers, so each keeps its command for good. The built
// program's menus, context menu and accelerators carry exactly these ids; a WM_COMMAND posted to
// the real program with each number runs its command; and on a Traditional Chinese Windows the
// menus read, byte for byte in code page 950, as they always have.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../common/utf16.h"
#include "uitest.h"

using namespace uitest;

namespace {

struct CommandId {
    int id;
    const char* command;
    bool menubar;  // an item of the menu bar
    bool context;  // an item of the editor's context menu
};

const CommandId commandids[] = {
    {57600, "New", true, false},
    {40040, "Open", true, false},
    {57603, "Save", true, false},
    {57604, "Save As", true, false},
    {40061, "Save As Read-only", true, false},
    {40037, "Import text", true, false},
    {40038, "Export text", true, false},
    {40010, "Set or change passphrase", true, false},
    {40004, "Exit", true, false},
    {57643, "Undo", true, true},
    {57644, "Redo", true, true},
    {57635, "Cut", true, true},
    {57634, "Copy", true, true},
    {57637, "Paste", true, true},
    {40033, "Delete", true, true},
    {57636, "Find", true, false},
    {57640, "Find next", true, false},
    {40071, "Find previous", true, false},
    {40070, "Replace", true, false},
    {40059, "Choose font", true, false},
    {40090, "Go To", true, false},
    {57642, "Select all", true, true},
    {40091, "Time and date", true, false},
    {40092, "Clear the clipboard at the end", true, false},
    {40080, "Word wrap", true, false},
    {40081, "Status bar", true, false},
    {40082, "Zoom in", true, false},
    {40083, "Zoom out", true, false},
    {40084, "Restore the default zoom", true, false},
    {40100, "Idle lock off", true, false},
    {40101, "Idle lock after 5 minutes", true, false},
    {40102, "Idle lock after 15 minutes", true, false},
    {40103, "Idle lock after 60 minutes", true, false},
    {40104, "Prevent screen capture", true, false},
    {40007, "About", true, false},
    {40120, "Language: automatic", true, false},
    {40121, "Language: Chinese", true, false},
    {40122, "Language: English", true, false},
};

struct Accelerator {
    BYTE modifiers;  // FCONTROL, FSHIFT, FALT
    WORD key;        // a virtual key
    int id;
};

const Accelerator accelerators[] = {
    {FCONTROL, 'F', 57636},
    {0, VK_F3, 57640},
    {FSHIFT, VK_F3, 40071},
    {FCONTROL, 'H', 40070},
    {FCONTROL, 'A', 57642},
    {FCONTROL, 'S', 57603},
    {FCONTROL | FSHIFT, 'S', 57604},
    {FCONTROL, 'N', 57600},
    {FCONTROL, 'O', 40040},
    {FCONTROL, 'G', 40090},
    {0, VK_F5, 40091},
    {FCONTROL | FSHIFT, 'Z', 57644},
    {FCONTROL, VK_OEM_PLUS, 40082},
    {FCONTROL | FSHIFT, VK_OEM_PLUS, 40082},
    {FCONTROL, VK_ADD, 40082},
    {FCONTROL | FSHIFT, VK_ADD, 40082},
    {FCONTROL, VK_OEM_MINUS, 40083},
    {FCONTROL | FSHIFT, VK_OEM_MINUS, 40083},
    {FCONTROL, VK_SUBTRACT, 40083},
    {FCONTROL | FSHIFT, VK_SUBTRACT, 40083},
    {FCONTROL, '0', 40084},
    {FCONTROL | FSHIFT, '0', 40084},  // where 0 needs Shift (AZERTY)
    {FCONTROL, VK_NUMPAD0, 40084},
};

const LANGID chinese = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL);
const LANGID english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
const int mainmenu = 103, contextmenu = 108, acceleratortable = 106;

// The built Hushpad.exe's resources, as Windows finds them in the file.
class ProgramResources {
public:
    ProgramResources()
        : module(LoadLibraryExA(driver::hushpadexe().c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~ProgramResources() {
        if (module) FreeLibrary(module);
    }
    ProgramResources(const ProgramResources&) = delete;
    ProgramResources& operator=(const ProgramResources&) = delete;

    // The bytes of resource id of type in language; empty when there is none.
    std::string bytes(WORD type, int id, LANGID language) const {
        HRSRC found =
            module ? FindResourceExW(module, MAKEINTRESOURCEW(type), MAKEINTRESOURCEW(id), language)
                   : nullptr;
        if (!found) return "";
        return std::string(static_cast<const char*>(LockResource(LoadResource(module, found))),
                           SizeofResource(module, found));
    }
    // A menu made from the menu template id in language (destroyed by the caller); null when
    // there is none.
    HMENU menu(int id, LANGID language) const {
        std::string menu = bytes(4, id, language);  // RT_MENU
        return menu.empty() ? nullptr : LoadMenuIndirectW(menu.data());
    }

private:
    HMODULE module;
};

// The command ids of every item of menu and its popups.
void menuids(HMENU menu, std::multiset<int>& ids) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU popup = GetSubMenu(menu, i))
            menuids(popup, ids);
        else if (GetMenuItemID(menu, i) != 0)  // a separator
            ids.insert(static_cast<int>(GetMenuItemID(menu, i)));
    }
}

std::multiset<int> expectedids(bool CommandId::*where) {
    std::multiset<int> ids;
    for (const CommandId& c : commandids)
        if (c.*where) ids.insert(c.id);
    return ids;
}

TEST(CommandIds, MenusOfBothLanguagesCarryExactlyTheseIds) {
    ProgramResources program;
    for (LANGID language : {chinese, english}) {
        SCOPED_TRACE(language);
        for (int id : {mainmenu, contextmenu}) {
            HMENU menu = program.menu(id, language);
            ASSERT_TRUE(menu) << "menu " << id;
            std::multiset<int> ids;
            menuids(menu, ids);
            DestroyMenu(menu);
            EXPECT_EQ(expectedids(id == mainmenu ? &CommandId::menubar : &CommandId::context), ids)
                << "menu " << id;
        }
    }
}

TEST(CommandIds, AcceleratorTableCarriesExactlyTheseKeys) {
    // An accelerator resource is a row of entries of four WORDs: flags, key, command, padding;
    // the last has 0x80 in its flags.
    std::string table = ProgramResources().bytes(9, acceleratortable,  // RT_ACCELERATOR
                                                 MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    ASSERT_FALSE(table.empty());
    std::vector<std::string> found, expected;
    for (size_t at = 0; at + 8 <= table.size(); at += 8) {
        WORD entry[4];
        memcpy(entry, table.data() + at, sizeof entry);
        // Every key is a virtual key without the menu bar's highlight.
        EXPECT_EQ(FVIRTKEY | FNOINVERT, entry[0] & (FVIRTKEY | FNOINVERT)) << "key " << entry[1];
        found.push_back(std::to_string(entry[0] & (FCONTROL | FSHIFT | FALT)) + "+" +
                        std::to_string(entry[1]) + " -> " + std::to_string(entry[2]));
        if (entry[0] & 0x80) break;
    }
    for (const Accelerator& a : accelerators)
        expected.push_back(std::to_string(a.modifiers) + "+" + std::to_string(a.key) + " -> " +
                           std::to_string(a.id));
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, found);
}

// What a Traditional Chinese Windows shows, through the A forms every earlier release used.
TEST(CommandIds, ChineseMenusReadAsTheyAlwaysHave) {
    if (GetACP() != 950) GTEST_SKIP() << "the bytes are those of code page 950";
    struct Label {
        int id;
        const char* text;  // UTF-8, compared as the code page 950 bytes the menu gives
    };
    // New, Save As and Redo show the shortcuts they were given later (Ctrl+N, Ctrl+Shift+S and
    // Ctrl+Y, the key Windows users expect beside Ctrl+Shift+Z).
    const Label bar[] = {
        {57600, u8"新增\tCTRL+N"},
        {57603, u8"儲存\tCTRL+S"},
        {57604, u8"另存新檔(&A)\tCTRL+SHIFT+S"},
        {40061, u8"儲存為唯讀檔案..."},
        {40037, u8"輸入文字..."},
        {40038, u8"輸出文字..."},
        {40010, u8"設定或變更密碼"},
        {40004, u8"離開(&X)"},
        {57643, u8"還原\tCTRL+Z"},
        {57644, u8"恢復\tCTRL+Y"},
        {57635, u8"剪下\tCTRL+X"},
        {57634, u8"複製\tCTRL+C"},
        {57637, u8"貼上\tCTRL+V"},
        {40033, u8"刪除(&L)\tDel"},
        {57636, u8"尋找...\tCTRL+F"},
        {57640, u8"尋找下一個(&N)\tF3"},
        {40059, u8"選取字型..."},
        {40007, u8"關於(&A)..."},
    };
    const Label context[] = {
        {57643, u8"還原"},     {57644, u8"恢復"}, {57635, u8"剪下"},     {57634, u8"複製"},
        {57637, u8"貼上(&P)"}, {40033, u8"刪除"}, {57642, u8"選取所有"},
    };
    auto text = [](HMENU menu, UINT item, UINT how) {
        char buffer[128] = {};
        GetMenuStringA(menu, item, buffer, sizeof buffer, how);
        return std::string(buffer);
    };
    ProgramResources program;
    HMENU menu = program.menu(mainmenu, chinese);
    ASSERT_TRUE(menu);
    const char* popups[] = {u8"檔案(&F)", u8"編輯(&E)"};
    for (UINT i = 0; i < 2; ++i)
        EXPECT_EQ(cp950(popups[i]), text(menu, i, MF_BYPOSITION));
    EXPECT_EQ(cp950(u8"說明(&H)"), text(menu, GetMenuItemCount(menu) - 1, MF_BYPOSITION));
    for (const Label& label : bar)
        EXPECT_EQ(cp950(label.text), text(menu, label.id, MF_BYCOMMAND)) << label.id;
    DestroyMenu(menu);
    menu = program.menu(contextmenu, chinese);
    ASSERT_TRUE(menu);
    EXPECT_EQ(cp950(u8"項目"), text(menu, 0, MF_BYPOSITION));
    for (const Label& label : context)
        EXPECT_EQ(cp950(label.text), text(menu, label.id, MF_BYCOMMAND)) << label.id;
    DestroyMenu(menu);
}

// The running program, driven by numbers alone: each is posted as another program posts it, and
// what its command does is looked for from outside.
class PostedIds : public UiTest {
protected:
    void TearDown() override {
        // The View and Edit switches are remembered: the tests after this one start from the
        // defaults again.
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quorvel\\Hushpad", 0, KEY_SET_VALUE,
                          &key) != ERROR_SUCCESS)
            return;
        for (const wchar_t* name : {L"wordwrap", L"statusbar", L"zoom", L"idlelock",
                                    L"capturehidden", L"clearclipboard", L"language"})
            RegDeleteValueW(key, name);
        RegCloseKey(key);
    }

    // Posts id to the main window.
    void post(int id) { ASSERT_TRUE(driver::command(run.main, id)) << id; }
    // Posts id and waits until done says its command has run: a message sent to the window
    // afterwards may well be handled before the posted one, so only the effect tells.
    void runs(int id, const std::function<bool()>& done) {
        post(id);
        EXPECT_TRUE(eventually(done)) << "command " << id << " did not run";
    }
    std::wstring text() { return editorwidetext(run.editor); }
    void select(DWORD start, DWORD end) { SendMessageW(run.editor, EM_SETSEL, start, end); }
    // The length of the selection, and where it starts.
    DWORD selected(DWORD* from = nullptr) {
        DWORD start = 0, end = 0;
        selection(run.editor, start, end);
        if (from) *from = start;
        return end - start;
    }
    // Posts id, which must open a dialog with control (and not without); then presses its button.
    void postsdialog(int id, int control, int without, int button) {
        post(id);
        HWND dialog = waitdialogwith(run.id(), control, without);
        ASSERT_TRUE(dialog) << id << " opened no dialog with control " << control;
        driver::click(dialog, button);
        EXPECT_TRUE(driver::waitgone(dialog));
    }
    // Posts id, which must store value under name (or flip the switch stored there).
    void stores(int id, const wchar_t* name, DWORD value) {
        runs(id, [&] { return storeddword(name) == value; });
    }
    void toggles(int id, const wchar_t* name) {
        DWORD after = storeddword(name, 1) ? 0 : 1;
        runs(id, [&] { return storeddword(name) == after; });
    }
};

std::wstring clipboardtext() {
    std::wstring text;
    for (int tries = 0; tries < 50 && !OpenClipboard(nullptr); ++tries)
        Sleep(20);
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

void setclipboard(const std::wstring& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

// The Find, Replace, font and file dialogs by their controls: the find text (edt1), the
// replacement (edt2), the font's size (cmb3) and the file name (cmb13).
const int findtext = 0x480, replacetext = 0x481, fontsize = 0x472, filename = 0x47C;

TEST_F(PostedIds, EachNumberRunsItsCommand) {
    Note note;
    note.text = "alpha beta\r\ngamma";
    ASSERT_TRUE(opennote(note, "ids"));

    // Edit: the editor's own operations.
    auto textis = [&](const wchar_t* expected) {
        return [&, expected] { return text() == expected; };
    };
    select(0, 0);
    runs(57642, [&] { return selected() >= 16; });  // Select all
    select(0, 5);
    // The clipboard is looked into only once the copy has changed it: while this test holds it
    // open, the program's copy cannot open it, and Wine 10 then loses the copy.
    DWORD clipboard = GetClipboardSequenceNumber();
    runs(57634, [&] {  // Copy
        return GetClipboardSequenceNumber() != clipboard && clipboardtext() == L"alpha";
    });
    select(0, 6);
    runs(57635, textis(L"beta\r\ngamma"));        // Cut
    runs(57643, textis(L"alpha beta\r\ngamma"));  // Undo
    runs(57644, textis(L"beta\r\ngamma"));        // Redo
    runs(57643, textis(L"alpha beta\r\ngamma"));
    setclipboard(L"PASTE");
    select(0, 0);
    runs(57637, textis(L"PASTEalpha beta\r\ngamma"));  // Paste
    select(0, 5);
    runs(40033, textis(L"alpha beta\r\ngamma"));  // Delete
    select(0, 0);
    // Time and date, at the caret.
    runs(40091, [&] { return text().size() > note.text.size(); });
    std::wstring dated = text();
    EXPECT_EQ(L"alpha beta\r\ngamma", dated.substr(dated.size() - note.text.size()));

    // Find: the dialog, then the next matches of what it holds and the previous one.
    post(57636);
    HWND find = waitdialogwith(run.id(), findtext, replacetext);
    ASSERT_TRUE(find) << "Find opened no Find dialog";
    ASSERT_TRUE(driver::setitemwidetext(find, findtext, L"a"));
    select(0, 0);
    DWORD first = 0, second = 0, back = 0;
    runs(57640, [&] { return selected(&first) == 1; });  // Find next
    runs(57640, [&] { return selected(&second) == 1 && second > first; });
    runs(40071, [&] { return selected(&back) == 1 && back == first; });  // Find previous
    driver::click(find, IDCANCEL);
    EXPECT_TRUE(driver::waitgone(find));

    postsdialog(40070, replacetext, 0, IDCANCEL);      // Replace
    postsdialog(40090, 1010, 0, IDCANCEL);             // Go To: its line number
    postsdialog(40059, fontsize, filename, IDCANCEL);  // Choose font
    postsdialog(40007, 1003, 0, 1);                    // About: its site's link; OK
    postsdialog(40010, 1002, 0, 4);                    // Set passphrase: twice; Cancel

    // View and the remembered switches.
    toggles(40080, L"wordwrap");
    toggles(40081, L"statusbar");
    toggles(40081, L"statusbar");
    stores(40082, L"zoom", 110);  // Zoom in
    stores(40082, L"zoom", 120);
    stores(40083, L"zoom", 110);  // Zoom out
    stores(40084, L"zoom", 100);  // Restore the default zoom
    stores(40101, L"idlelock", 5 * 60);
    stores(40102, L"idlelock", 15 * 60);
    stores(40103, L"idlelock", 60 * 60);
    stores(40100, L"idlelock", 0);
    toggles(40104, L"capturehidden");
    toggles(40092, L"clearclipboard");

    // File.
    post(57603);  // Save
    Note saved;
    EXPECT_TRUE(eventually(
        [&] { return readnote(carrier, "ids", saved) && saved.text.size() > note.text.size(); }));
    post(40038);  // Export text
    ASSERT_TRUE(answerfiledialog(run.id(), folder + "export.txt"));
    std::string exported;
    EXPECT_TRUE(eventually([&] { return driver::readfile(folder + "export.txt", exported); }));
    EXPECT_NE(std::string::npos, exported.find("gamma"));
    ASSERT_TRUE(driver::writefile(folder + "import.txt", "imported"));
    post(40037);  // Import text (the note is saved: no question first)
    ASSERT_TRUE(answerfiledialog(run.id(), folder + "import.txt"));
    EXPECT_TRUE(eventually([&] { return text() == L"imported"; }));
    post(57604);  // Save As
    ASSERT_TRUE(answerfiledialog(run.id(), folder + "saveas.exe"));
    Note copy;
    EXPECT_TRUE(eventually([&] { return readnote(folder + "saveas.exe", "ids", copy); }));
    EXPECT_EQ("imported", copy.text);
    EXPECT_EQ(0u, copy.flags & 1);
    post(40040);  // Open, given a text file: it says so and starts nothing
    ASSERT_TRUE(answerfiledialog(run.id(), folder + "import.txt"));
    std::wstring seen;
    EXPECT_TRUE(expectwidebox(run.id(),
                              L"這個檔案不是 Hushpad 筆記，未執行。\n"
                              L"文字檔案請用「檔案」→「輸入文字...」讀入。",
                              IDOK, &seen))
        << "Open said " << toutf8(seen);
    post(40061);  // Save As Read-only
    ASSERT_TRUE(answerfiledialog(run.id(), folder + "readonly.exe"));
    Note locked;
    EXPECT_TRUE(eventually([&] { return readnote(folder + "readonly.exe", "ids", locked); }));
    EXPECT_EQ(1u, locked.flags & 1);
    runs(57600, [&] {  // New
        std::wstring title = widetitle(run.main);
        return title.size() > 5 && title.compare(title.size() - 5, 5, L"<新文件>") == 0;
    });

    // Help: the language items, each remembered at once.
    stores(40122, L"language", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    stores(40121, L"language", MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL));
    stores(40120, L"language", 0);

    post(40004);  // Exit: nothing unsaved, so the window closes at once
    DWORD code = 0;
    EXPECT_TRUE(run.process.wait(driver::kwait, code));
}

}  // namespace
