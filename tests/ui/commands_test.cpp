// Every command is refused where its rule says no, whichever road it comes by: its accelerator
// pressed on the keyboard, and a WM_COMMAND posted to the window, which passes every menu and
// accelerator and reaches the dispatcher alone (the menus' grayed items, the third road, are
// read in-process in menus_test). "Nothing happens": the text, its modified flag and the title
// stay, and no dialog or box comes up.
#include <gtest/gtest.h>

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "uitest.h"
#include "../../container/sealednote.h"
#include "../../ui/resource.h"

using namespace uitest;

namespace {

// What a command that ran would have changed.
struct Snapshot {
    std::string text;
    bool modified;
    std::string title;
    int windows;

    bool operator==(const Snapshot& other) const {
        return text == other.text && modified == other.modified && title == other.title &&
               windows == other.windows;
    }
};

BOOL CALLBACK countvisible(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<std::pair<DWORD, int>*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->first && IsWindowVisible(window)) ++search->second;
    return TRUE;
}

Snapshot snapshot(const Session& run) {
    HWND editor = editorof(run.main);
    DWORD_PTR modified = 0;
    SendMessageTimeoutA(editor, EM_GETMODIFY, 0, 0, SMTO_NORMAL, driver::kwait, &modified);
    std::pair<DWORD, int> search{run.id(), 0};
    EnumWindows(countvisible, reinterpret_cast<LPARAM>(&search));
    return {editortext(editor), modified != 0, title(run.main), search.second};
}

struct Road {
    int id;
    WORD key;  // 0: no key of its own
    std::initializer_list<WORD> modifiers;
};

// Presses and posts each refused command in turn, and checks after each that nothing happened.
void refuses(const Session& run, const std::vector<Road>& roads, bool keys) {
    Snapshot before = snapshot(run);
    for (const Road& road : roads) {
        SCOPED_TRACE("command " + std::to_string(road.id));
        if (keys && road.key) {
            presskey(run.main, road.key, road.modifiers);
            settle(run.main);
            EXPECT_TRUE(snapshot(run) == before) << "its key did something";
        }
        ASSERT_TRUE(driver::command(run.main, road.id));
        settle(run.main);
        EXPECT_TRUE(snapshot(run) == before) << "the posted command did something";
    }
}

// Every command of the table, for the states that refuse them all.
std::vector<Road> everycommand() {
    std::vector<Road> roads;
    for (int id : {IDM_NEW, IDM_SAVE, IDM_SAVEAS, IDM_SAVEASREADONLY, IDM_IMPORTTEXT,
                   IDM_EXPORTTEXT, IDM_SETPASSPHRASE, IDM_EXIT, IDM_UNDO, IDM_REDO, IDM_CUT,
                   IDM_COPY, IDM_PASTE, IDM_DELETE, IDM_SELECTALL, IDM_FIND, IDM_FINDNEXT,
                   IDM_FINDPREVIOUS, IDM_REPLACE, IDM_CHOOSEFONT, IDM_GOTO, IDM_TIMEDATE,
                   IDM_CLEARCLIPBOARD, IDM_WORDWRAP, IDM_STATUSBAR, IDM_ZOOMIN, IDM_ZOOMOUT,
                   IDM_ZOOMRESET, IDM_LOCKOFF, IDM_LOCK5, IDM_LOCK15, IDM_LOCK60,
                   IDM_CAPTUREHIDDEN, IDM_ABOUT})
        roads.push_back({id, 0, {}});
    return roads;
}

using CommandRoads = UiTest;

TEST_F(CommandRoads, AnEmptyNoteRefusesWhatNeedsText) {
    ASSERT_TRUE(startnew());
    refuses(run,
            {{IDM_SAVE, 'S', {VK_CONTROL}},
             {IDM_EXPORTTEXT, 0, {}},
             {IDM_COPY, 0, {}},
             {IDM_CUT, 0, {}},
             {IDM_DELETE, 0, {}},
             {IDM_UNDO, 0, {}},
             {IDM_REDO, 0, {}}},
            true);
}

TEST_F(CommandRoads, AReadOnlyNoteRefusesEveryChange) {
    Note note;
    note.text = "locked text";
    note.flags = SealedNote::flagreadonly;
    ASSERT_TRUE(opennote(note, "ro"));
    // A selection for Cut and Delete, and text on the clipboard for Paste.
    SendMessageA(run.editor, EM_SETSEL, 0, 6);
    SendMessageA(run.editor, WM_COPY, 0, 0);
    refuses(run,
            {{IDM_SAVE, 'S', {VK_CONTROL}},
             {IDM_SAVEAS, 'S', {VK_CONTROL, VK_SHIFT}},
             {IDM_SAVEASREADONLY, 0, {}},
             {IDM_IMPORTTEXT, 0, {}},
             {IDM_SETPASSPHRASE, 0, {}},
             {IDM_REPLACE, 'H', {VK_CONTROL}},
             {IDM_TIMEDATE, VK_F5, {}},
             {IDM_PASTE, 'V', {VK_CONTROL}},
             {IDM_CUT, 'X', {VK_CONTROL}},
             {IDM_DELETE, VK_DELETE, {}}},
            true);
}

TEST_F(CommandRoads, AModalDialogRefusesEveryCommandPostedUnderIt) {
    ASSERT_TRUE(startnew());
    type(run.editor, "two\nlines");
    choose(run.main, IDM_GOTO);
    HWND dialog = driver::waitdialog(nullptr, run.id());
    ASSERT_TRUE(dialog);
    // Keys would go to the dialog, which is the point of it: only the posted road is left.
    refuses(run, everycommand(), false);
    driver::click(dialog, IDCANCEL);
    EXPECT_TRUE(driver::waitgone(dialog));
}

TEST_F(CommandRoads, ALockedNoteRefusesEveryCommand) {
    storedword(L"idlelock", 2);
    Note note;
    note.text = "behind the lock";
    ASSERT_TRUE(opennote(note, "pw"));
    HWND prompt = waitprompt(run.id());
    ASSERT_TRUE(prompt);
    refuses(run, everycommand(), false);
    EXPECT_TRUE(IsWindowVisible(prompt)) << "the prompt stays until the passphrase is given";
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quorvel\\Hushpad", 0, KEY_SET_VALUE, &key) ==
        ERROR_SUCCESS) {
        RegDeleteValueW(key, L"idlelock");
        RegCloseKey(key);
    }
}

}  // namespace
