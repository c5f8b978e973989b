// A Save of a real main window whose file steps fail one at a time: the user hears of each
// failure once, and the carrier stays as it was.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "uitest.h"
#include "../../container/faults.h"
#include "../../container/os.h"
#include "../../lifecycle/document.h"
#include "../../lifecycle/startup.h"
#include "../../ui/resource.h"

using namespace uitest;

namespace {

std::string loading;  // the carrier loadcarrier opens

void loadcarrier(Document& document) {
    document.load(loading);
    Plaintext key;
    key.append("old", 4);
    document.note().setkey(key);
}

// Regression: a trailer that could not be written or did not verify was reported twice, once by
// the save pipeline and again by the Save command.
using SaveFailure = UiTest;

TEST_F(SaveFailure, EachFailingFileStepIsReportedOnce) {
    startupstate.selfpath = exe;
    carrier = folder + "note.exe";
    loading = carrier;
    Note old;
    old.text = "as saved";
    int failures = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("file step " + std::to_string(n) + " fails");
        ASSERT_TRUE(makecarrier(exe, carrier, "old", old));
        std::string before;
        ASSERT_TRUE(driver::readfile(carrier, before));
        LocalWindow window(loadcarrier);
        ASSERT_TRUE(window.main);
        type(window.editor, "typed ");

        failfileoperation(n);
        choose(window.main, IDM_SAVE);
        std::vector<std::string> boxes = answerboxes(window.main);
        bool reached = fileoperations() >= n;
        failfileoperation(0);

        EXPECT_EQ(driver::countfiles(folder, "Hushpad-*.tmp"), 0) << "a temporary file was left";
        if (!reached) {
            EXPECT_TRUE(boxes.empty());
            Note now;
            ASSERT_TRUE(readnote(carrier, "old", now));
            EXPECT_EQ(now.text, "typed as saved");
            break;
        }
        bool modified = SendMessageA(window.editor, EM_GETMODIFY, 0, 0) != 0;
        if (modified) {
            ++failures;
            std::string after;
            ASSERT_TRUE(driver::readfile(carrier, after));
            EXPECT_TRUE(after == before) << "a failed save touched the carrier";
            ASSERT_EQ(boxes.size(), 1u) << "a failed save is reported exactly once: "
                                        << (boxes.size() > 1 ? boxes[0] + " / " + boxes[1] : "");
            EXPECT_EQ(boxes[0], "儲存檔案錯誤!");
        } else {
            EXPECT_TRUE(boxes.empty()) << "a save that succeeded reported a failure";
        }
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(failures, 5) << "the walk must reach into the save";
}

}  // namespace
