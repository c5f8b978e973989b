// Characters beyond the ANSI code page typed with real keystrokes into the real Hushpad.exe:
// into the editor and saved into the carrier byte for byte, into the Find field and found, into
// the Replace fields and replaced. Typed as an input method types them (SendInput with
// KEYEVENTF_UNICODE; verified under Wine 8), or pasted into the fields from the clipboard.
// Under Wine 8 the Find and Replace parts depend on the program reading the dialog's fields in
// UTF-16 itself: Wine's FindTextW and ReplaceTextW hand the fields over through the ANSI code page
// (GetDlgItemTextA, then MultiByteToWideChar(CP_ACP)), which Windows' do not.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "uitest.h"
#include "../../lifecycle/messages.h"
#include "../common/utf16.h"

using namespace uitest;

namespace {

constexpr int kreplacefield = 0x481;
constexpr int kreplaceall = 0x401;

// Decoys for what a lossy conversion makes of the typed text: 'e' for é (best fit), '?' for a
// character the code page lacks, "eu" for "éü". A search that lands here found the wrong text.
const std::wstring kdecoys = L"cafe ?? eu e u ";
// The replacement: Greek, Chinese and a character beyond U+FFFF, none in any case's text.
const std::wstring kreplacement = L"Ωλ替換🎉";

struct TypedCase {
    const char* name;
    const wchar_t* text;
    bool pasteintofields;  // the Find and Replace fields get it from the clipboard
};

const TypedCase typedcases[] = {
    {"LatinAccents", L"é ü ñ Å ç ß", false},
    {"Simplified", L"简体中文", false},
    {"Traditional", L"繁體中文", false},
    {"Hangul", L"한국어", false},
    // A surrogate pair: two keystrokes, one character.
    {"Emoji", L"😀", false},
    // Regression: typed into an ANSI window this was stored as "eu????".
    {"Mixed", L"é ü 简 한 😀", false},
    // Regression: the ANSI Find dialog showed "????e?" for it.
    {"MixedIntoFind", L"中文é简", false},
    // Regression: with 简体 pasted into the Find field Find said "No more matches.".
    {"PastedIntoFind", L"简体", true},
};

void setclipboard(const std::wstring& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SIZE_T size = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    memcpy(GlobalLock(block), text.c_str(), size);
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

// A dialog of process holding control; null after the wait.
HWND waitdialogwith(DWORD process, int control) {
    DWORD begin = GetTickCount();
    do {
        HWND dialog = driver::waitdialog(nullptr, process, 200);
        if (dialog && GetDlgItem(dialog, control)) return dialog;
    } while (GetTickCount() - begin < driver::kwait);
    return nullptr;
}

// Empties field (which must have the focus) and fills it with text the way the case says:
// typed, or pasted with Ctrl+V. Fails when the field does not end up holding exactly text.
void fillfield(HWND dialog, int id, const std::wstring& text, bool paste) {
    HWND field = GetDlgItem(dialog, id);
    ASSERT_TRUE(field);
    ASSERT_TRUE(driver::waitfocus(field));
    SendMessageW(field, EM_SETSEL, 0, -1);
    if (paste) {
        setclipboard(text);
        presskey(dialog, 'V', {VK_CONTROL});
    } else {
        typetext(dialog, text);
    }
    std::wstring seen;
    ASSERT_TRUE(waitwidetext(field, text, &seen)) << "the field shows " << toutf8(seen);
}

// Answers every message box process shows within a moment with OK.
void dismissboxes(DWORD process) {
    while (HWND box = driver::waitmessagebox(process, 500)) {
        driver::click(box, IDOK);
        driver::waitgone(box);
    }
}

bool waitselection(HWND editor, DWORD start, DWORD end) {
    DWORD begin = GetTickCount();
    for (;;) {
        DWORD s = 0, e = 0;
        selection(editor, s, e);
        if (s == start && e == end) return true;
        if (GetTickCount() - begin > driver::kwait) {
            ADD_FAILURE() << "the selection is " << s << "-" << e << ", not " << start << "-" << end;
            return false;
        }
        Sleep(20);
    }
}

// Polls until the carrier's note is no longer before; what it holds then.
std::string savednote(const std::string& carrier, const std::string& before) {
    Note note;
    DWORD begin = GetTickCount();
    while ((!readnote(carrier, "pw", note) || note.text == before) &&
           GetTickCount() - begin < driver::kwait)
        Sleep(50);
    return note.text;
}

std::wstring replaceall(std::wstring text, const std::wstring& what, const std::wstring& with) {
    for (size_t at = 0; (at = text.find(what, at)) != std::wstring::npos; at += with.size())
        text.replace(at, what.size(), with);
    return text;
}

class TypedText : public UiTestWithParam<TypedCase> {};

// The note holds the case's text once (put there by the test); the user types it again at the
// end, saves, then finds both and replaces both.
TEST_P(TypedText, IsSavedFoundAndReplacedExactly) {
    const TypedCase& c = GetParam();
    const std::wstring typed = c.text;
    const std::wstring before = kdecoys + typed + L" ";
    Note note;
    note.text = toutf8(before);
    ASSERT_TRUE(opennote(note, "pw"));

    // Into the editor, and saved.
    SendMessageW(run.editor, EM_SETSEL, -1, -1);
    ASSERT_TRUE(driver::tofront(run.main));
    ASSERT_TRUE(driver::waitfocus(run.editor));
    typetext(run.main, typed);
    const std::wstring edited = before + typed;
    std::wstring seen;
    EXPECT_TRUE(waitwidetext(run.editor, edited, &seen)) << "the editor shows " << toutf8(seen);
    presskey(run.main, 'S', {VK_CONTROL});
    EXPECT_EQ(toutf8(edited), savednote(carrier, note.text)) << "the carrier holds other bytes";

    // Find, from the top: the note's own copy, the typed one, then no more.
    const DWORD length = static_cast<DWORD>(typed.size());
    const DWORD first = static_cast<DWORD>(kdecoys.size());
    const DWORD second = static_cast<DWORD>(before.size());
    SendMessageW(run.editor, EM_SETSEL, 0, 0);
    presskey(run.main, 'F', {VK_CONTROL});
    HWND find = waitdialogwith(run.id(), kfindfield);
    ASSERT_TRUE(find);
    fillfield(find, kfindfield, typed, c.pasteintofields);
    ASSERT_TRUE(driver::click(find, IDOK));
    EXPECT_TRUE(waitselection(run.editor, first, first + length)) << "first match";
    ASSERT_TRUE(driver::click(find, IDOK));
    EXPECT_TRUE(waitselection(run.editor, second, second + length)) << "second match";
    ASSERT_TRUE(driver::click(find, IDOK));
    EXPECT_TRUE(expectwidebox(run.id(), text::nomorematches, IDOK, &seen)) << toutf8(seen);
    // A search that went wrong leaves boxes of its own; Replace is checked all the same.
    dismissboxes(run.id());
    ASSERT_TRUE(driver::click(find, IDCANCEL));
    ASSERT_TRUE(driver::waitgone(find));

    // Replace All, both fields filled by the user, then saved.
    SendMessageW(run.editor, EM_SETSEL, 0, 0);
    presskey(run.main, 'H', {VK_CONTROL});
    HWND replace = waitdialogwith(run.id(), kreplacefield);
    ASSERT_TRUE(replace);
    fillfield(replace, kfindfield, typed, c.pasteintofields);
    presskey(replace, VK_TAB);
    fillfield(replace, kreplacefield, kreplacement, c.pasteintofields);
    ASSERT_TRUE(driver::click(replace, kreplaceall));
    wchar_t count[64];
    wsprintfW(count, text::replacedcount, 2u);
    EXPECT_TRUE(expectwidebox(run.id(), count, IDOK, &seen)) << toutf8(seen);
    const std::wstring replaced = replaceall(edited, typed, kreplacement);
    EXPECT_TRUE(waitwidetext(run.editor, replaced, &seen)) << "the editor shows " << toutf8(seen);
    ASSERT_TRUE(driver::click(replace, IDCANCEL));
    ASSERT_TRUE(driver::waitgone(replace));
    presskey(run.main, 'S', {VK_CONTROL});
    EXPECT_EQ(toutf8(replaced), savednote(carrier, toutf8(edited)));
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedText, testing::ValuesIn(typedcases),
                         [](const testing::TestParamInfo<TypedCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
