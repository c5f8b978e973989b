// Hushpad in the language of the Windows it runs on: every menu item, the context menu, every
// dialog, a message box, the save question, the title's new-document marker and the status bar
// read back (through the W forms) in Traditional Chinese on a Chinese Windows and in English on
// any other, with no Chinese character in the English ones. Registered twice: under zh_TW and,
// as ui_language_test_en, under en_US (Wine's display language follows the Unix locale: 0x0404
// and 0x0409). The Help menu's language item overrides the automatic choice at once and is
// remembered for the next start.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "driver.h"
#include "resource.h"
#include "uitest.h"
#include "version.h"

using namespace uitest;

namespace {

// Which column of the tables the environment asks for: the Unix locale Wine runs under.
bool englishwindows() {
    return driver::env("LANG").rfind("zh", 0) != 0;
}

// A text in both languages; the column of the running Windows, or of the other one.
struct Both {
    const wchar_t* chinese;
    const wchar_t* english;
    const wchar_t* in(bool english) const { return english ? this->english : chinese; }
    const wchar_t* expected() const { return in(englishwindows()); }
};

bool hascjk(const std::wstring& text) {
    for (wchar_t c : text)
        if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
            (c >= 0xFF00 && c <= 0xFFEF))
            return true;
    return false;
}

// A window's text across processes, whatever the ANSI code page.
std::wstring wtext(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, driver::kwait, &length))
        return L"?";
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(&text[0]),
                        SMTO_NORMAL, driver::kwait, &got);
    text.resize(got);
    return text;
}

// The texts of a dialog's buttons and statics in the order of its template (edits and the icon
// left out).
std::vector<std::wstring> dialogtexts(HWND dialog) {
    std::vector<std::wstring> texts;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t kind[32] = {};
        GetClassNameW(child, kind, 32);
        LONG style = GetWindowLongW(child, GWL_STYLE);
        if (lstrcmpiW(kind, L"Edit") == 0) continue;
        if (lstrcmpiW(kind, L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) continue;
        texts.push_back(wtext(child));
    }
    return texts;
}

std::vector<std::wstring> expectedtexts(const std::vector<Both>& table) {
    std::vector<std::wstring> texts;
    for (const Both& text : table)
        texts.push_back(text.expected());
    return texts;
}

// Every menu item by id, in both languages. The language's own name stays in its own language
// in both menus, so that whoever cannot read the current one still finds theirs.
struct MenuRow {
    UINT id;
    Both text;
};
const MenuRow menurows[] = {
    {IDM_NEW, {L"新增\tCTRL+N", L"&New\tCtrl+N"}},
    {IDM_OPEN, {L"開啟(&O)...\tCTRL+O", L"&Open...\tCtrl+O"}},
    {IDM_SAVE, {L"儲存\tCTRL+S", L"&Save\tCtrl+S"}},
    {IDM_SAVEAS, {L"另存新檔(&A)\tCTRL+SHIFT+S", L"Save &As...\tCtrl+Shift+S"}},
    {IDM_SAVEASREADONLY, {L"儲存為唯讀檔案...", L"Save as &Read-only..."}},
    {IDM_IMPORTTEXT, {L"輸入文字...", L"&Import Text..."}},
    {IDM_EXPORTTEXT, {L"輸出文字...", L"&Export Text..."}},
    {IDM_SETPASSPHRASE, {L"設定或變更密碼", L"Set or Change &Passphrase..."}},
    {IDM_EXIT, {L"離開(&X)", L"E&xit"}},
    {IDM_UNDO, {L"還原\tCTRL+Z", L"&Undo\tCtrl+Z"}},
    {IDM_REDO, {L"恢復\tCTRL+Y", L"&Redo\tCtrl+Y"}},
    {IDM_CUT, {L"剪下\tCTRL+X", L"Cu&t\tCtrl+X"}},
    {IDM_COPY, {L"複製\tCTRL+C", L"&Copy\tCtrl+C"}},
    {IDM_PASTE, {L"貼上\tCTRL+V", L"&Paste\tCtrl+V"}},
    {IDM_DELETE, {L"刪除(&L)\tDel", L"De&lete\tDel"}},
    {IDM_FIND, {L"尋找...\tCTRL+F", L"&Find...\tCtrl+F"}},
    {IDM_FINDNEXT, {L"尋找下一個(&N)\tF3", L"Find &Next\tF3"}},
    {IDM_FINDPREVIOUS, {L"尋找上一個\tShift+F3", L"Find Pre&vious\tShift+F3"}},
    {IDM_REPLACE, {L"取代...\tCTRL+H", L"R&eplace...\tCtrl+H"}},
    {IDM_CHOOSEFONT, {L"選取字型...", L"F&ont..."}},
    {IDM_GOTO, {L"移至...\tCTRL+G", L"&Go To...\tCtrl+G"}},
    {IDM_SELECTALL, {L"全選(&A)\tCTRL+A", L"Select &All\tCtrl+A"}},
    {IDM_TIMEDATE, {L"時間/日期\tF5", L"Time/&Date\tF5"}},
    {IDM_CLEARCLIPBOARD, {L"結束時清除剪貼簿", L"Clear Clip&board on Exit"}},
    {IDM_WORDWRAP, {L"自動換行(&W)", L"&Word Wrap"}},
    {IDM_STATUSBAR, {L"狀態列(&S)", L"&Status Bar"}},
    {IDM_ZOOMIN, {L"放大\tCtrl+Plus", L"Zoom &In\tCtrl+Plus"}},
    {IDM_ZOOMOUT, {L"縮小\tCtrl+Minus", L"Zoom &Out\tCtrl+Minus"}},
    {IDM_ZOOMRESET, {L"還原預設縮放\tCtrl+0", L"&Restore Default Zoom\tCtrl+0"}},
    {IDM_LOCKOFF, {L"關閉(&O)", L"&Off"}},
    {IDM_LOCK5, {L"&5 分鐘", L"&5 Minutes"}},
    {IDM_LOCK15, {L"&15 分鐘", L"&15 Minutes"}},
    {IDM_LOCK60, {L"&60 分鐘", L"&60 Minutes"}},
    {IDM_CAPTUREHIDDEN, {L"防止螢幕擷取(&P)", L"&Prevent Screen Capture"}},
    {IDM_ABOUT, {L"關於(&A)...", L"&About..."}},
    {IDM_LANGUAGEAUTO, {L"自動 (依 Windows 顯示語言)(&A)", L"&Automatic (Windows display language)"}},
    {IDM_LANGUAGECHINESE, {L"中文(&C)", L"中文(&C)"}},
    {IDM_LANGUAGEENGLISH, {L"&English", L"&English"}},
};
// The popups of the bar, depth first.
const Both popuprows[] = {
    {L"檔案(&F)", L"&File"}, {L"編輯(&E)", L"&Edit"}, {L"檢視(&V)", L"&View"},
    {L"自動鎖定(&L)", L"Auto &Lock"}, {L"說明(&H)", L"&Help"}, {L"語言(&L)", L"&Language"},
};
const MenuRow contextrows[] = {
    {IDM_UNDO, {L"還原", L"&Undo"}},       {IDM_REDO, {L"恢復", L"&Redo"}},
    {IDM_CUT, {L"剪下", L"Cu&t"}},         {IDM_COPY, {L"複製", L"&Copy"}},
    {IDM_PASTE, {L"貼上(&P)", L"&Paste"}}, {IDM_DELETE, {L"刪除", L"&Delete"}},
    {IDM_SELECTALL, {L"選取所有", L"Select &All"}},
};

std::wstring menustring(HMENU menu, UINT item, UINT flags) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, item, text, 128, flags);
    return text;
}

// The ids of every command item and the title of every popup of menu, depth first.
void walkmenu(HMENU menu, std::vector<UINT>& ids, std::vector<std::wstring>& popups) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            popups.push_back(menustring(menu, static_cast<UINT>(i), MF_BYPOSITION));
            walkmenu(sub, ids, popups);
        } else if (GetMenuItemID(menu, i) != 0) {
            ids.push_back(GetMenuItemID(menu, i));
        }
    }
}

// The menu bar of main reads as the table's column english says, every item has a row, and no
// English item but the language's own name holds a Chinese character.
void checkbar(HWND main, bool english) {
    HMENU bar = GetMenu(main);
    ASSERT_TRUE(bar);
    std::vector<UINT> ids;
    std::vector<std::wstring> popups;
    walkmenu(bar, ids, popups);
    ASSERT_EQ(popups.size(), std::size(popuprows));
    for (size_t i = 0; i < popups.size(); ++i)
        EXPECT_EQ(popups[i], popuprows[i].in(english));
    EXPECT_EQ(ids.size(), std::size(menurows));
    for (UINT id : ids) {
        SCOPED_TRACE(id);
        const MenuRow* row = nullptr;
        for (const MenuRow& r : menurows)
            if (r.id == id) row = &r;
        ASSERT_TRUE(row) << "an item without a row in the table";
        std::wstring text = menustring(bar, id, MF_BYCOMMAND);
        EXPECT_EQ(text, row->text.in(english));
        if (english && id != IDM_LANGUAGECHINESE) EXPECT_FALSE(hascjk(text));
    }
}

// The first part of the status bar once it shows expected (it is updated on a timer); what it
// shows after the wait when it never does.
std::wstring statuspart(HWND main, const std::wstring& expected) {
    HWND status = statusbarof(main);
    wchar_t text[128] = {};
    eventually([&] {
        if (status) SendMessageW(status, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
        return expected == text;
    });
    return text;
}

const Both newdocument = {L"<新文件>", L"<new document>"};
const Both firstposition = {L"第 1 行，第 1 欄", L"Ln 1, Col 1"};
const Both savequestion = {L"是否儲存修改?", L"Save changes?"};

bool endswith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The stored choice, cleared so that each test starts from the automatic language.
const wchar_t settingskey[] = L"Software\\Quorvel\\Hushpad";
void forgetchoice() {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, settingskey, L"language");
}
DWORD storedchoice() {
    return storeddword(L"language", 0xFFFFFFFF);
}

class Language : public UiTest {
protected:
    void SetUp() override {
        forgetchoice();
        UiTest::SetUp();
    }
    void TearDown() override { forgetchoice(); }
};

// The window lives in the test process: Wine keeps menus private to their process.
TEST_F(Language, MenuBarAndContextMenuSpeakTheWindowsLanguage) {
    LocalWindow window;
    ASSERT_TRUE(window.main);
    checkbar(window.main, englishwindows());
    EXPECT_TRUE(endswith(wtext(window.main), newdocument.expected())) << wtext(window.main).size();
    EXPECT_EQ(statuspart(window.main, firstposition.expected()), firstposition.expected());
    if (englishwindows()) EXPECT_FALSE(hascjk(wtext(window.main)));

    PostMessageW(window.editor, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    HWND popup = waitpopupmenu();
    ASSERT_TRUE(popup);
    auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    EXPECT_EQ(GetMenuItemCount(menu), 9);
    for (const MenuRow& row : contextrows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(menustring(menu, row.id, MF_BYCOMMAND), row.text.expected());
    }
    closemenus(window.main);
}

// Each dialog of the real Hushpad.exe, opened as a user opens it.
TEST_F(Language, DialogsSpeakTheWindowsLanguage) {
    ASSERT_TRUE(startnew());
    type(run.editor, "x");
    const std::wstring version = L"Hushpad " HUSHPAD_VERSION_WIDE;
    const struct {
        const char* name;
        int command;
        int closer;
        Both caption;
        std::vector<Both> texts;
    } dialogs[] = {
        {"GoTo", IDM_GOTO, IDCANCEL, {L"移至行", L"Go To Line"},
         {{L"行號(&L):", L"&Line number:"}, {L"確定", L"OK"}, {L"取消", L"Cancel"}}},
        {"About", IDM_ABOUT, IDC_ABOUTOK, {L"Hushpad::關於", L"Hushpad::About"},
         {{L"確定", L"OK"},
          {L"Hushpad 是一個加密的記事本：筆記以密碼加密後存放在程式檔本身之中。使用說明請看 "
           L"readme.txt 及網站。",
           L"Hushpad is an encrypted notepad: the note is kept inside the program file itself, "
           L"encrypted with a passphrase. See readme.txt and the website for how to use it."},
          {L"https://hushpad.example/", L"https://hushpad.example/"},
          {L"https://hushpad.example/issues", L"https://hushpad.example/issues"},
          {version.c_str(), version.c_str()}}},
        {"NewPassphrase", IDM_SETPASSPHRASE, IDC_PASSCANCEL,
         {L"Hushpad: 輸入密碼", L"Hushpad: Enter Passphrase"},
         {{L"確定", L"OK"},
          {L"取消", L"Cancel"},
          {L"輸入密碼", L"Enter passphrase"},
          {L"重複密碼", L"Repeat passphrase"},
          {L"密碼越長越安全：可用幾個詞語組成一句話。",
           L"Longer passphrases are safer: make a sentence of a few words."},
          {L"警示：不要忘了這個密碼，否則將無法恢復！",
           L"Warning: do not forget this passphrase. Without it the note cannot be recovered!"}}},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        choose(run.main, d.command);
        HWND dialog = driver::waitdialog(nullptr, run.id());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(wtext(dialog), d.caption.expected());
        std::vector<std::wstring> texts = dialogtexts(dialog);
        EXPECT_EQ(texts, expectedtexts(d.texts));
        if (englishwindows())
            for (const std::wstring& text : texts)
                EXPECT_FALSE(hascjk(text)) << text.size();
        driver::click(dialog, d.closer);
        ASSERT_TRUE(driver::waitgone(dialog));
    }

    // A message box: the new passphrase left empty.
    choose(run.main, IDM_SETPASSPHRASE);
    HWND dialog = driver::waitdialog(nullptr, run.id());
    ASSERT_TRUE(dialog);
    driver::click(dialog, IDC_PASSOK);
    HWND box = driver::waitmessagebox(run.id());
    ASSERT_TRUE(box);
    EXPECT_EQ(wtext(box), L"Hushpad::error");
    EXPECT_EQ(wtext(GetDlgItem(box, 0xFFFF)),
              (Both{L"密碼不能是空白的!", L"The passphrase cannot be empty!"}.expected()));
    driver::click(box, IDOK);
    ASSERT_TRUE(driver::waitgone(box));
    driver::click(dialog, IDC_PASSCANCEL);
    ASSERT_TRUE(driver::waitgone(dialog));

    // The save question, answered No: the window goes.
    EXPECT_TRUE(endswith(wtext(run.main), newdocument.expected()));
    PostMessageW(run.main, WM_CLOSE, 0, 0);
    box = driver::waitmessagebox(run.id());
    ASSERT_TRUE(box);
    EXPECT_EQ(wtext(box), L"Hushpad");
    EXPECT_EQ(wtext(GetDlgItem(box, 0xFFFF)), savequestion.expected());
    driver::click(box, IDNO);
    DWORD code = 0;
    EXPECT_TRUE(run.process.wait(driver::kwait, code));
}

// The prompt of a carrier's start and the error of a wrong passphrase (shown by the start-up
// road, before any main window).
TEST_F(Language, PassphrasePromptAndItsErrorSpeakTheWindowsLanguage) {
    ASSERT_TRUE(makenote({"secret", 0, 0, 0}, "right"));
    driver::Process carrierrun;
    ASSERT_TRUE(carrierrun.start(driver::quote(carrier)));
    HWND prompt = waitprompt(0);
    ASSERT_TRUE(prompt);
    EXPECT_EQ(wtext(prompt), (Both{L"Hushpad: 請輸入密碼", L"Hushpad: Please Enter the Passphrase"}
                                  .expected()));
    EXPECT_EQ(dialogtexts(prompt),
              expectedtexts({{L"確定", L"OK"},
                             {L"取消", L"Cancel"},
                             {L"\"Hushpad 檔案受加密保護,\n請輸入密碼進行解密:\"",
                              L"This Hushpad file is protected by encryption.\nEnter the "
                              L"passphrase to decrypt it:"}}));
    DWORD copy = driver::windowprocess(prompt);
    SetWindowTextW(GetDlgItem(prompt, IDC_PASSPHRASE1), L"wrong");
    driver::click(prompt, IDC_PASSOK);
    HWND box = driver::waitmessagebox(copy);
    ASSERT_TRUE(box);
    EXPECT_EQ(wtext(GetDlgItem(box, 0xFFFF)),
              (Both{L"無效密碼!", L"Invalid passphrase!"}.expected()));
    driver::click(box, IDOK);
    prompt = waitprompt(copy);
    ASSERT_TRUE(prompt);
    driver::click(prompt, IDC_PASSCANCEL);
    EXPECT_TRUE(driver::waitgone(prompt));
}

// The item of the other language: at once in the open window (menu bar, title, status bar), the
// item checked, remembered for the next start; Automatic goes back to the Windows language.
TEST_F(Language, ItemOverridesTheAutomaticChoiceAtOnceAndIsRemembered) {
    const bool other = !englishwindows();
    const UINT item = other ? IDM_LANGUAGEENGLISH : IDM_LANGUAGECHINESE;
    {
        LocalWindow window;
        ASSERT_TRUE(window.main);
        choose(window.main, item);
        settle(window.main);
        checkbar(window.main, other);
        EXPECT_TRUE(endswith(wtext(window.main), newdocument.in(other)));
        EXPECT_EQ(statuspart(window.main, firstposition.in(other)), firstposition.in(other));
        EXPECT_EQ(storedchoice(), other ? 0x0409u : 0x0404u);
        HMENU help = openmenubar(window.main, 3);
        ASSERT_TRUE(help);
        EXPECT_TRUE(GetMenuState(help, item, MF_BYCOMMAND) & MF_CHECKED);
        EXPECT_FALSE(GetMenuState(help, IDM_LANGUAGEAUTO, MF_BYCOMMAND) & MF_CHECKED);
        closemenus(window.main);
        // A dialog from then on: the system's own choice of template would follow the thread.
        choose(window.main, IDM_GOTO);
        HWND gotoline = driver::waitdialog(nullptr, GetCurrentProcessId());
        ASSERT_TRUE(gotoline);
        EXPECT_EQ(wtext(gotoline), (Both{L"移至行", L"Go To Line"}.in(other)));
        driver::click(gotoline, IDCANCEL);
        ASSERT_TRUE(driver::waitgone(gotoline));

        // The next start of the real program speaks the chosen language from the first window.
        ASSERT_TRUE(startnew());
        EXPECT_TRUE(endswith(wtext(run.main), newdocument.in(other))) << wtext(run.main).size();
        type(run.editor, "x");
        PostMessageW(run.main, WM_CLOSE, 0, 0);
        HWND box = driver::waitmessagebox(run.id());
        ASSERT_TRUE(box);
        EXPECT_EQ(wtext(GetDlgItem(box, 0xFFFF)), savequestion.in(other));
        driver::click(box, IDNO);

        choose(window.main, IDM_LANGUAGEAUTO);
        settle(window.main);
        checkbar(window.main, !other);
        EXPECT_TRUE(endswith(wtext(window.main), newdocument.in(!other)));
        EXPECT_EQ(storedchoice(), 0u);
    }
}

}  // namespace
