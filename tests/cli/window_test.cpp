// Notes pass between hushpad-cli and the window program both ways: a carrier the tool wrote opens
// in the real Hushpad.exe with the same passphrase and text, and one Hushpad.exe saved reads back
// with the tool; a note moved with upgrade opens in the program it was moved onto. The tests are
// compiled like the program: plain literals are CP950, u8 is UTF-8.
#include <windows.h>

#include <string>

#include "../../ui/resource.h"
#include "cliharness.h"
#include "driver.h"
#include "uitest.h"

namespace {

// Several lines with Chinese, including characters whose second byte in CP950 is a backslash.
const std::string noteutf8 = u8"第一行：你好\r\n第二行 second line\r\n第三行 許功蓋";
const std::string notecp950 = "第一行：你好\r\n第二行 second line\r\n第三行 許功蓋";
const std::string passphraseutf8 = u8"密碼 pass";
const std::string passphrasecp950 = "密碼 pass";

void closesession(uitest::Session& session) {
    driver::close(session.main);
    DWORD code = 0;
    EXPECT_TRUE(session.process.wait(driver::kwait, code));
}

}  // namespace

TEST(WindowProgram, OpensACarrierTheToolWrote) {
    std::string folder = testfolder();
    std::string text = inside(folder, "note.txt");
    std::string carrier = inside(folder, "note.exe");
    // The tool takes the text as a file would hold it, with LF line breaks.
    std::string unix = noteutf8;
    for (size_t at; (at = unix.find("\r\n")) != std::string::npos;)
        unix.erase(at, 1);
    writebytes(text, unix);

    CliResult written = runcli(
        {"write", carrier, "-i", text, "--program", driver::hushpadexe(), "--passphrase-fd", "0"},
        lines({passphraseutf8, passphraseutf8}));
    ASSERT_EQ(written.code, 0) << written.err;

    uitest::Session session;
    ASSERT_TRUE(uitest::opencarrier(session, carrier, passphrasecp950));
    std::string shown = uitest::editortext(session.editor);
    for (int waited = 0; shown.empty() && waited < 100; ++waited) {
        Sleep(100);
        shown = uitest::editortext(session.editor);
    }
    EXPECT_TRUE(shown == notecp950) << uitest::utf8(shown) << " (" << shown.size() << " bytes)";
    closesession(session);
}

TEST(WindowProgram, SavesACarrierTheToolReads) {
    std::string exe;
    std::string folder = uitest::preparefolder("cli-window-save", exe);
    ASSERT_FALSE(folder.empty());
    std::string carrier = folder + "saved.exe";

    uitest::Session session;
    ASSERT_TRUE(uitest::start(session, exe));
    uitest::insert(session.editor, notecp950);
    uitest::choose(session.main, IDM_SAVEAS);
    ASSERT_TRUE(uitest::answerfiledialog(session.id(), carrier));
    ASSERT_TRUE(uitest::answernewpassphrase(session.id(), passphrasecp950));
    // The save replaces the destination in one step: once it is there, it is complete.
    for (int waited = 0; !exists(carrier) && waited < 200; ++waited)
        Sleep(100);
    ASSERT_TRUE(exists(carrier));
    closesession(session);

    CliResult back = runcli({"read", carrier, "--passphrase-fd", "0"}, lines({passphraseutf8}));
    ASSERT_EQ(back.code, 0) << back.err;
    EXPECT_TRUE(back.out == noteutf8) << back.out;

    // The header the program wrote reads as such: a recorded window size, not read-only.
    CliResult info = runcli({"info", carrier});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_EQ(info.out.find("width: 0\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("read-only: no"), std::string::npos) << info.out;
}

// A note moved with upgrade runs in the program it was moved onto: here this build's Hushpad.exe
// under another version text and with bytes appended, which the loader ignores, so it shows
// that the moved trailer is where the program looks for it, not that another build reads it.
TEST(WindowProgram, OpensANoteMovedOntoAnotherProgram) {
    std::string folder = testfolder();
    std::string text = inside(folder, "note.txt");
    std::string carrier = inside(folder, "note.exe");
    std::string newer = inside(folder, "Hushpad-9.exe");
    writebytes(text, "moved\nnote");
    std::string program = withversion(readbytes(driver::hushpadexe()), '9') + fakeprogram(777);
    // Over the appended bytes too, as a build that made it so would set it.
    setpechecksum(program);
    writebytes(newer, program);
    CliResult written = runcli(
        {"write", carrier, "-i", text, "--program", driver::hushpadexe(), "--passphrase-fd", "0"},
        lines({"pw", "pw"}));
    ASSERT_EQ(written.code, 0) << written.err;
    CliResult moved = runcli({"upgrade", carrier, "--program", newer});
    ASSERT_EQ(moved.code, 0) << moved.err;
    ASSERT_TRUE(readbytes(carrier).compare(0, readbytes(newer).size(), readbytes(newer)) == 0);

    uitest::Session session;
    ASSERT_TRUE(uitest::opencarrier(session, carrier, "pw"));
    std::string shown = uitest::editortext(session.editor);
    for (int waited = 0; shown.empty() && waited < 100; ++waited) {
        Sleep(100);
        shown = uitest::editortext(session.editor);
    }
    EXPECT_EQ(shown, "moved\r\nnote");
    closesession(session);
}
