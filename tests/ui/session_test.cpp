// The end of a Windows session and the window's shape as a note keeps it: log-off asks the save
// question and, once allowed, ends the run with the temporary copy erased even when the system
// kills the process right away; a save made while the window is minimised or maximised stores
// the size the window returns to, and whether it was maximised.
#include <gtest/gtest.h>

#include <thread>

#include "uitest.h"
#include "../../container/sealednote.h"
#include "../../ui/resource.h"

using namespace uitest;

namespace {

// What the system sends to every top-level window at log-off, as the system does: synchronously,
// with a time limit. Sent from a thread of its own, so the test can answer the question the
// message brings up. answered is false when the window did not answer in time.
struct SessionMessage {
    std::thread sender;
    LRESULT result = 0;
    bool answered = false;

    SessionMessage(HWND window, UINT message, WPARAM wparam)
        : sender([this, window, message, wparam] {
              DWORD_PTR reply = 0;
              answered = SendMessageTimeoutA(window, message, wparam, ENDSESSION_LOGOFF,
                                             SMTO_NORMAL, driver::kwait, &reply) != 0;
              result = static_cast<LRESULT>(reply);
          }) {}
    ~SessionMessage() {
        if (sender.joinable()) sender.join();
    }
    void wait() { sender.join(); }
};

enum class Edit { none, append, empty };

struct LogOffCase {
    const char* name;
    Edit edit;
    int answer;           // to "是否儲存修改?"; 0: no question expected
    const char* refusal;  // error box the answer brings, or null
    bool allows;          // WM_QUERYENDSESSION's answer
    const char* stored;   // the carrier's text afterwards (UTF-8)
};

const LogOffCase logoffcases[] = {
    {"UnmodifiedAllowsAtOnce", Edit::none, 0, nullptr, true, u8"會議記錄"},
    {"YesSavesThenAllows", Edit::append, IDYES, nullptr, true, u8"會議記錄 and more"},
    {"NoAllowsWithoutSaving", Edit::append, IDNO, nullptr, true, u8"會議記錄"},
    {"CancelRefuses", Edit::append, IDCANCEL, nullptr, false, u8"會議記錄"},
    // A save that fails keeps the changes only in the window: the session must not end.
    {"FailedSaveRefuses", Edit::empty, IDYES, "拒絕儲存空白文件 :)", false, u8"會議記錄"},
};

class LogOff : public UiTestWithParam<LogOffCase> {};

// Regression: log-off ended the program without the save question and left the copy behind.
TEST_P(LogOff, AsksAsACloseDoesAndEndsWithTheCopyErased) {
    const LogOffCase& c = GetParam();
    ASSERT_TRUE(opennote(Note{u8"會議記錄"}, "logoff"));
    std::string copy = imagepath(run);
    ASSERT_FALSE(copy.empty());
    SendMessageA(run.editor, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    if (c.edit == Edit::append) {
        type(run.editor, " and more");
    } else if (c.edit == Edit::empty) {
        SendMessageA(run.editor, EM_SETSEL, 0, -1);
        SendMessageA(run.editor, WM_KEYDOWN, VK_DELETE, 0x01530001);
        SendMessageA(run.editor, WM_KEYUP, VK_DELETE, 0xC1530001);
        ASSERT_EQ("", editortext(run.editor));
    }

    {
        SessionMessage query(run.main, WM_QUERYENDSESSION, 0);
        if (c.answer) {
            EXPECT_TRUE(expectbox(run.id(), "是否儲存修改?", c.answer));
        }
        if (c.refusal) {
            EXPECT_TRUE(expectbox(run.id(), c.refusal));
        }
        query.wait();
        ASSERT_TRUE(query.answered);
        EXPECT_EQ(c.allows, query.result != FALSE);
    }

    if (!c.allows) {
        // Another program refused as well: the session goes on, and so does the note.
        SessionMessage end(run.main, WM_ENDSESSION, FALSE);
        end.wait();
        ASSERT_TRUE(end.answered);
        settle(run.main);
        EXPECT_TRUE(IsWindow(run.main) && IsWindowVisible(run.main));
        EXPECT_TRUE(run.process.running());
        EXPECT_TRUE(nobox(run.id()));
    } else {
        SessionMessage end(run.main, WM_ENDSESSION, TRUE);
        end.wait();
        ASSERT_TRUE(end.answered);
        EXPECT_TRUE(nobox(run.id())) << "the question was answered already";
        // The system may end the process as soon as WM_ENDSESSION returns; the hand-back that
        // erases the copy must not depend on anything after that.
        run.process.kill();
        EXPECT_TRUE(waitfilegone(copy)) << copy;
    }
    Note stored;
    ASSERT_TRUE(readnote(carrier, "logoff", stored));
    EXPECT_EQ(c.stored, stored.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogOff, testing::ValuesIn(logoffcases),
                         [](const testing::TestParamInfo<LogOffCase>& info) {
                             return std::string(info.param.name);
                         });

// Left alone after WM_ENDSESSION, the run ends by itself with exit code 0 and the copy erased.
using LogOffEnd = UiTest;

TEST_F(LogOffEnd, ProcessEndsByItselfAndTheCopyIsErased) {
    ASSERT_TRUE(opennote(Note{u8"會議記錄"}, "logoff"));
    std::string copy = imagepath(run);
    {
        SessionMessage query(run.main, WM_QUERYENDSESSION, 0);
        query.wait();
        ASSERT_TRUE(query.answered);
        EXPECT_TRUE(query.result);
    }
    SessionMessage end(run.main, WM_ENDSESSION, TRUE);
    end.wait();
    DWORD code = 1;
    ASSERT_TRUE(run.process.wait(driver::kwait, code));
    EXPECT_EQ(0u, code);
    EXPECT_TRUE(waitfilegone(copy)) << copy;
}

// --- Window geometry ----------------------------------------------------------------------

enum class Shape { normal, maximised };

struct GeometryCase {
    const char* name;
    Shape opened;  // as the carrier opens
    Shape before;  // the shape the window has before it is minimised (if at all)
    bool minimise;
};

const GeometryCase geometrycases[] = {
    {"MinimisedFromNormal", Shape::normal, Shape::normal, true},
    {"MinimisedFromMaximised", Shape::normal, Shape::maximised, true},
    {"MaximisedBySaveTime", Shape::normal, Shape::maximised, false},
    {"OpenedMaximisedThenMinimised", Shape::maximised, Shape::maximised, true},
};

// The caption buttons' commands, queued with the sent messages so that settle waits for them.
void syscommand(HWND main, WPARAM command) {
    SendNotifyMessageA(main, WM_SYSCOMMAND, command, 0);
    settle(main);
}

const LONG kwidth = 520;
const LONG kheight = 370;

class SaveGeometry : public UiTestWithParam<GeometryCase> {};

// Regression: a save while minimised stored the 160 x 24 sliver and dropped the maximised state;
// one while maximised stored the maximised size as the normal one.
TEST_P(SaveGeometry, StoresTheNormalSizeAndTheMaximisedState) {
    const GeometryCase& c = GetParam();
    Note original;
    original.text = u8"視窗大小";
    original.width = kwidth;
    original.height = kheight;
    original.flags = c.opened == Shape::maximised ? SealedNote::flagmaximized : 0;

    {
        ASSERT_TRUE(opennote(original, "shape"));
        if (c.opened == Shape::normal && c.before == Shape::maximised) {
            syscommand(run.main, SC_MAXIMIZE);
        }
        ASSERT_EQ(c.before == Shape::maximised, IsZoomed(run.main) != 0);
        if (c.minimise) {
            syscommand(run.main, SC_MINIMIZE);
            ASSERT_TRUE(IsIconic(run.main));
        }
        choose(run.main, IDM_SAVE);
        settle(run.main);
        EXPECT_TRUE(nobox(run.id()));
        Note stored;
        ASSERT_TRUE(readnote(carrier, "shape", stored));
        EXPECT_EQ(static_cast<uint32_t>(kwidth), stored.width);
        EXPECT_EQ(static_cast<uint32_t>(kheight), stored.height);
        EXPECT_EQ(c.before == Shape::maximised, (stored.flags & SealedNote::flagmaximized) != 0);
        driver::close(run.main);
        DWORD code = 1;
        ASSERT_TRUE(run.process.wait(driver::kwait, code));
    }

    // Reopened, the window comes back in the shape it had, and restores to the normal size.
    Session again;
    ASSERT_TRUE(opencarrier(again, carrier, "shape"));
    EXPECT_EQ(c.before == Shape::maximised, IsZoomed(again.main) != 0);
    if (IsZoomed(again.main)) {
        syscommand(again.main, SC_RESTORE);
    }
    SIZE size = outersize(again.main);
    EXPECT_EQ(kwidth, size.cx);
    EXPECT_EQ(kheight, size.cy);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveGeometry, testing::ValuesIn(geometrycases),
                         [](const testing::TestParamInfo<GeometryCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
