// Saving at the end of the path limit: every carrier path the program accepts (up to 259 UTF-16
// units) saves and saves as, with the temporary file beside it never longer than it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "driver.h"
#include "uitest.h"
#include "../../ui/resource.h"

using namespace uitest;

namespace {

const char kpassphrase[] = "deep";

// folder + folders + name, exactly length characters long, the folders made (each component
// well below 255 characters). Empty when folder is already too long for it.
std::string pathoflength(const std::string& folder, size_t length, const std::string& name) {
    if (folder.size() + name.size() + 4 > length) return "";
    size_t left = length - folder.size() - name.size();
    std::string path = folder;
    std::string mark = std::to_string(length) + "-";
    while (left > 0) {
        // Each component and its backslash; the last one takes what remains.
        size_t take = left > 150 ? 120 : left;
        std::string component = mark + std::string(take - 1 - mark.size(), 'd');
        mark = "";
        path += component + "\\";
        if (!CreateDirectoryA(path.c_str(), nullptr)) return "";
        left -= take;
    }
    return path + name;
}

class LongPaths : public UiTest {
protected:
    void closeandwait(Session& session) {
        ASSERT_TRUE(driver::close(session.main));
        DWORD code = 1;
        ASSERT_TRUE(session.process.wait(driver::kwait, code));
    }
};

// Regression: from 252 characters on, every Save said "儲存檔案錯誤!": the temporary
// Hushpad-XXXX.tmp beside the carrier was longer than the limit though the carrier was not.
TEST_F(LongPaths, ACarrierOfAnyAcceptedLengthSaves) {
    for (size_t length = 251; length <= 259; ++length) {
        SCOPED_TRACE(length);
        std::string path = pathoflength(folder, length, "note.exe");
        ASSERT_EQ(path.size(), length);
        ASSERT_TRUE(makecarrier(exe, path, kpassphrase, Note{"deep"}));
        Session session;
        ASSERT_TRUE(uitest::opencarrier(session, path, kpassphrase));
        SendMessageA(session.editor, EM_SETSEL, static_cast<WPARAM>(-1), -1);
        type(session.editor, " down");
        choose(session.main, IDM_SAVE);
        settle(session.main);
        EXPECT_TRUE(nobox(session.id())) << "no error";
        Note saved;
        EXPECT_TRUE(readnote(path, kpassphrase, saved));
        EXPECT_EQ(saved.text, "deep down");
        closeandwait(session);
        std::string where = path.substr(0, path.rfind('\\') + 1);
        EXPECT_EQ(driver::countfiles(where, "*"), 1) << "nothing but the carrier";
    }
}

// The same for Save As, down to a file name of five characters at the very limit.
TEST_F(LongPaths, SaveAsToAnyAcceptedLengthSaves) {
    ASSERT_TRUE(startnew());
    type(run.editor, "saved as");
    for (size_t length = 251; length <= 259; ++length) {
        SCOPED_TRACE(length);
        std::string path = pathoflength(folder, length, "a.exe");
        ASSERT_EQ(path.size(), length);
        choose(run.main, IDM_SAVEAS);
        ASSERT_TRUE(answerfiledialog(run.id(), path));
        if (length == 251) ASSERT_TRUE(answernewpassphrase(run.id(), kpassphrase));
        settle(run.main);
        EXPECT_TRUE(nobox(run.id())) << "no error";
        Note saved;
        EXPECT_TRUE(readnote(path, kpassphrase, saved));
        EXPECT_EQ(saved.text, "saved as");
        std::string where = path.substr(0, path.rfind('\\') + 1);
        EXPECT_EQ(driver::countfiles(where, "*"), 1) << "nothing but the carrier";
        if (HasFailure()) break;
    }
}

}  // namespace
