// Save onto a carrier another program holds open: a backup tool or an editor that opened it
// without sharing its deletion cannot have the carrier replaced under it, and the user is told
// that it is in use (not that it was changed, which it was not); once that program lets go, the
// next Save goes through without a question.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <string>

#include "../../ui/resource.h"
#include "driver.h"
#include "uitest.h"

using namespace uitest;

namespace {

const char kpassphrase[] = "held";
const char kinuse[] =
    "載體檔案正由另一個程式使用中 (例如備份工具或編輯器)，現在無法取代；未儲存任何內容。\n"
    "請關閉該程式後再儲存，或另存新檔。";

// How the other program holds it. The test process is that other program: Wine enforces share
// modes across processes as Windows does (see WINE.md).
struct Holder {
    const char* name;
    DWORD access;
    DWORD share;
};

const Holder holders[] = {
    // A backup tool reads it and lets others read.
    {"BackupReader", GENERIC_READ, FILE_SHARE_READ},
    // An editor has it open for writing.
    {"EditorWriting", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ},
    // Nobody else may even read it.
    {"Exclusive", GENERIC_READ, 0},
};

class HeldCarrier : public UiTestWithParam<Holder> {};

// Regression: it was met with "載體檔案已在別處被修改" (or, for a reader, "儲存檔案錯誤!"),
// though nothing had changed it, and Yes then failed.
TEST_P(HeldCarrier, SaysItIsInUseAndSavesOnceLetGo) {
    const Holder& holder = GetParam();
    ASSERT_TRUE(opennote(Note{"held open"}, kpassphrase));
    HANDLE held = CreateFileA(carrier.c_str(), holder.access, holder.share, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    SendMessageA(run.editor, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    type(run.editor, " and more");
    choose(run.main, IDM_SAVE);
    std::string seen;
    EXPECT_TRUE(expectbox(run.id(), kinuse, IDOK, &seen)) << seen;
    settle(run.main);
    EXPECT_TRUE(nobox(run.id())) << "one message only";
    CloseHandle(held);
    Note note;
    ASSERT_TRUE(readnote(carrier, kpassphrase, note));
    EXPECT_EQ(note.text, "held open") << "nothing was written";
    EXPECT_EQ(driver::countfiles(folder, "Hushpad-*.tmp"), 0);

    choose(run.main, IDM_SAVE);
    settle(run.main);
    EXPECT_TRUE(nobox(run.id())) << "no question once it is let go";
    ASSERT_TRUE(readnote(carrier, kpassphrase, note));
    EXPECT_EQ(note.text, "held open and more");
    ASSERT_TRUE(driver::close(run.main));
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldCarrier, testing::ValuesIn(holders),
                         [](const testing::TestParamInfo<Holder>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
