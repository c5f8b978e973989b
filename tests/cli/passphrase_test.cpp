// How the tool asks for passphrases and which bytes it makes the key from: they must be the bytes
// Hushpad's dialog hands over on a Windows with that ANSI code page, or a carrier written here
// would not open there.
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "cliharness.h"

using PassphraseBytes = CliTest;

TEST_F(PassphraseBytes, KeyIsMadeFromTheCodePageBytesAndAZero) {
    struct Case {
        const char* name;
        std::string typed;  // UTF-8, as a terminal or script gives it
        const char* codepage;
        std::string bytes;  // what the Windows dialog would hand over, before the zero byte
    } cases[] = {
        {"ASCII", "Secret 123", "950", "Secret 123"},
        {"Chinese", u8"密碼", "950", "\xB1\x4B\xBD\x58"},
        {"trail bytes that look like a backslash", u8"許功蓋", "950", "\xB3\x5C\xA5\x5C\xBB\x5C"},
        {"euro sign", u8"€", "950", "\xA3\xE1"},
        // Regression: glibc's Big5 table gives A2 A4, where Windows writes the ETEN code.
        {"double-line box character", u8"═╞╡╪", "950", "\xF9\xF9\xF9\xE9\xF9\xEB\xF9\xEA"},
        {"Western European", u8"café", "1252", "caf\xE9"},
        {"UTF-8 code page", u8"密碼", "65001", u8"密碼"},
        // Regression: natively glibc's tables refused the private-use characters Windows holds.
        {"private use", u8"\uE000", "950", "\xFA\x40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string carrier = path("note.exe");
        CliResult written = write(carrier, "text", {c.typed, c.typed},
                                  {"--program", program, "--codepage", c.codepage});
        ASSERT_EQ(written.code, 0) << written.err;
        EXPECT_TRUE(opens(carrier, keybytes(c.bytes)));
        CliResult back = read(carrier, c.typed, {"--codepage", c.codepage});
        EXPECT_EQ(back.code, 0) << back.err;
        EXPECT_EQ(back.out, "text");
        std::remove(carrier.c_str());
    }
}

TEST_F(PassphraseBytes, ACharacterTheCodePageCannotHoldIsRefused) {
    struct Case {
        const char* name;
        std::string typed;
        const char* codepage;
        const char* message;
    } cases[] = {
        // Regression: an empty new passphrase was taken.
        {"empty", "", "950", "the new passphrase is empty"},
        {"accented letter in 950", u8"café", "950", "code page 950 cannot represent"},
        {"outside the basic plane", u8"pass😀", "950", "code page 950 cannot represent"},
        {"Chinese in 1252", u8"密碼", "1252", "code page 1252 cannot represent"},
        // Regression: natively glibc converted these exactly, where Windows only has look-alikes.
        {"wave dash in 932", u8"〜", "932", "code page 932 cannot represent"},
        {"minus sign in 932", u8"−", "932", "code page 932 cannot represent"},
        {"NUL character", std::string("a\0b", 3), "950", "cannot represent"},
        {"not UTF-8", "pass\xFF", "950", "not valid UTF-8"},
        {"unknown code page", "pass", "12345", "code page 12345 is not available"},
    };
    std::string existing = path("existing.exe");
    sealcarrier(existing, programbytes, "kept", keybytes("old"));
    const std::string before = readbytes(existing);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string carrier = path("note.exe");
        CliResult written = write(carrier, "text", {c.typed, c.typed},
                                  {"--program", program, "--codepage", c.codepage});
        EXPECT_EQ(written.code, 1);
        EXPECT_NE(written.err.find(c.message), std::string::npos) << written.err;
        EXPECT_FALSE(exists(carrier));
        CliResult changed =
            runcli({"passwd", existing, "--passphrase-fd", "0", "--codepage", c.codepage},
                   lines({"old", c.typed, c.typed}));
        EXPECT_EQ(changed.code, 1);
        EXPECT_NE(changed.err.find(c.message), std::string::npos) << changed.err;
        EXPECT_TRUE(readbytes(existing) == before);
    }
    EXPECT_TRUE(leftovers(folder).empty());
}

// A new passphrase must be exact, but the one that opens a carrier is converted as older versions
// did, so their carriers still open with what opened them: one sealed with '?' where the dialog
// could not hold a character, and one with an empty passphrase.
TEST_F(PassphraseBytes, OlderCarriersOpenWithThePassphraseThatOpenedThem) {
    struct Case {
        const char* name;
        std::string sealedbytes;  // the key bytes an older version made
        std::string typed;        // what its user types
    } cases[] = {
        {"an accented letter stored as '?'", "caf?", u8"café"},
        {"the same carrier, typed with the '?'", "caf?", "caf?"},
        {"Chinese and an unrepresentable letter", "\xB1\x4B?", u8"密é"},
        {"an empty passphrase", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string carrier = path("old.exe");
        sealcarrier(carrier, programbytes, "old note", keybytes(c.sealedbytes));
        CliResult back = read(carrier, c.typed);
        EXPECT_EQ(back.code, 0) << back.err;
        EXPECT_EQ(back.out, "old note");
        CliResult written = write(carrier, "new note", {c.typed});
        EXPECT_EQ(written.code, 0) << written.err;
        EXPECT_EQ(unseal(carrier, keybytes(c.sealedbytes)), "new note");
        CliResult changed = passwd(carrier, {c.typed, "fresh", "fresh"});
        EXPECT_EQ(changed.code, 0) << changed.err;
        EXPECT_EQ(unseal(carrier, keybytes("fresh")), "new note");
    }
    // A different letter is still a wrong passphrase, never the same '?'.
    std::string carrier = path("old.exe");
    sealcarrier(carrier, programbytes, "old note", keybytes("caf\xFC"));
    const std::string typed = u8"café";  // outside the macro, which quotes it in code page 950
    EXPECT_EQ(read(carrier, typed).code, 2);
}

// Regression: a note sealed on a Windows of another common code page opened only with a
// --codepage naming it. Without one, the forms of the typed passphrase in code pages 950, 936,
// 932, 949 and 1252 are tried in turn, and the key of the one that opens stays the note's; a
// named code page is the only one tried.
TEST_F(PassphraseBytes, WithoutACodePageTheCommonOnesOpenANote) {
    struct Case {
        const char* name;
        std::string typed;
        std::string sealedbytes;  // what that Windows's dialog handed over, before the zero
        const char* codepage;     // that Windows's code page
        const char* wrong;        // a code page that must not open it
    } cases[] = {
        {"Simplified Chinese", u8"密码", "\xC3\xDC\xC2\xEB", "936", "950"},
        // Its form in 936 exists as well and is tried first.
        {"Japanese", u8"パスワード", "\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68", "932", "936"},
        {"Korean", u8"비밀번호", "\xBA\xF1\xB9\xD0\xB9\xF8\xC8\xA3", "949", "950"},
        {"Western European", u8"café", "caf\xE9", "1252", "936"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string carrier = path("note.exe");
        sealcarrier(carrier, programbytes, "sealed elsewhere", keybytes(c.sealedbytes));
        CliResult back = read(carrier, c.typed);
        EXPECT_EQ(back.code, 0) << back.err;
        EXPECT_EQ(back.out, "sealed elsewhere");
        EXPECT_EQ(read(carrier, c.typed, {"--codepage", c.codepage}).code, 0);
        CliResult wrong = read(carrier, c.typed, {"--codepage", c.wrong});
        EXPECT_EQ(wrong.code, 2) << wrong.err;
        EXPECT_EQ(wrong.out, "");

        CliResult written = write(carrier, "written here", {c.typed});
        EXPECT_EQ(written.code, 0) << written.err;
        EXPECT_EQ(unseal(carrier, keybytes(c.sealedbytes)), "written here");
        // The new passphrase takes code page 950, as on Hushpad's own Windows.
        CliResult changed = passwd(carrier, {c.typed, u8"新密碼", u8"新密碼"});
        EXPECT_EQ(changed.code, 0) << changed.err;
        EXPECT_EQ(unseal(carrier, keybytes("\xB7\x73\xB1\x4B\xBD\x58")), "written here");
        std::remove(carrier.c_str());
    }
}

using PassphraseLines = CliTest;

TEST_F(PassphraseLines, OneLinePerQuestionFromAPipe) {
    std::string carrier = path("note.exe");
#ifdef _WIN32
    // The text comes from a file; the passphrases through the standard-input pipe.
    CliResult written = write(carrier, "text", {"first\r", "first\r"}, {"--program", program});
#else
    // The text on standard input, the passphrases on a pipe of their own, with CR LF lines.
    CliRun run;
    run.args = {"write", carrier, "--program", program, "--passphrase-fd", "3"};
    run.input = "text";
    run.hasfd3 = true;
    run.fd3 = "first\r\nfirst\r\nnot asked\n";
    CliResult written = runcli(run);
#endif
    ASSERT_EQ(written.code, 0) << written.err;
    EXPECT_TRUE(opens(carrier, keybytes("first")));
    EXPECT_EQ(unseal(carrier, keybytes("first")), "text");
}

TEST_F(PassphraseLines, MissingAnswersAndAmbiguousInputAreRefused) {
    std::string carrier = path("note.exe");
    CliResult shortanswer = write(carrier, "text", {"only once"}, {"--program", program});
    EXPECT_EQ(shortanswer.code, 1);
    EXPECT_NE(shortanswer.err.find("descriptor 0 ended before the passphrase"), std::string::npos)
        << shortanswer.err;

    CliResult both =
        runcli({"write", carrier, "--program", program, "--passphrase-fd", "0"}, "text\npw\npw\n");
    EXPECT_EQ(both.code, 64);
    EXPECT_NE(both.err.find("standard input cannot carry both"), std::string::npos) << both.err;

    // The tests run the tool without a terminal, as a script in the background would.
    CliResult noterminal = runcli({"write", carrier, "--program", program}, "text");
    EXPECT_EQ(noterminal.code, 1);
    EXPECT_NE(noterminal.err.find("no terminal"), std::string::npos) << noterminal.err;
    EXPECT_FALSE(exists(carrier));
}

using WrongPassphrase = CliTest;

TEST_F(WrongPassphrase, ReadWritesNothing) {
    std::string carrier = path("note.exe");
    sealcarrier(carrier, programbytes, "the secret", keybytes("right"));
    std::string fresh = path("fresh.txt");
    std::string existing = path("existing.txt");
    writebytes(existing, "keep me");

    CliResult tostdout = read(carrier, "wrong");
    EXPECT_EQ(tostdout.code, 2);
    EXPECT_EQ(tostdout.out, "");
    EXPECT_NE(tostdout.err.find("invalid passphrase"), std::string::npos) << tostdout.err;

    EXPECT_EQ(read(carrier, "wrong", {"-o", fresh}).code, 2);
    EXPECT_FALSE(exists(fresh));
    EXPECT_EQ(read(carrier, "wrong", {"-o", existing}).code, 2);
    EXPECT_EQ(readbytes(existing), "keep me");

    EXPECT_EQ(read(carrier, "right", {"-o", existing}).code, 0);
    EXPECT_EQ(readbytes(existing), "the secret");
}

#ifndef _WIN32

namespace {

// Everything the terminal shows until the text contains until (or the child ends).
std::string screen(int master, std::string& seen, const std::string& until) {
    for (int waited = 0; seen.find(until) == std::string::npos && waited < 200; ++waited) {
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[512];
        ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<size_t>(n));
    }
    return seen;
}

}  // namespace

using Terminal = CliTest;

TEST_F(Terminal, PassphraseIsTypedWithoutEcho) {
    std::string carrier = path("note.exe");
    sealcarrier(carrier, programbytes, "shown text", keybytes("Typed-Secret-42"));
    std::string tool = toolpath();
    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0) GTEST_SKIP() << "no pseudo-terminal to run the tool on";
    if (child == 0) {
        execl(tool.c_str(), tool.c_str(), "read", carrier.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    screen(master, seen, "Passphrase for ");
    ASSERT_NE(seen.find("Passphrase for " + carrier + ": "), std::string::npos) << seen;
    const char typed[] = "Typed-Secret-42\n";
    ASSERT_EQ(::write(master, typed, sizeof typed - 1), static_cast<ssize_t>(sizeof typed - 1));
    screen(master, seen, "shown text");
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    EXPECT_NE(seen.find("shown text"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("Typed-Secret"), std::string::npos) << seen;
}

// Regression: after Ctrl+Z and fg the rest of the passphrase was echoed. The tool's process group
// has no shell here (it is orphaned), so the kernel drops the stop, as if fg followed at once.
TEST_F(Terminal, CtrlZKeepsThePassphraseHidden) {
    std::string carrier = path("note.exe");
    sealcarrier(carrier, programbytes, "shown text", keybytes("Typed-Secret-42"));
    std::string tool = toolpath();
    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0) GTEST_SKIP() << "no pseudo-terminal to run the tool on";
    if (child == 0) {
        execl(tool.c_str(), tool.c_str(), "read", carrier.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string prompt = "Passphrase for " + carrier + ": ";
    std::string seen;
    screen(master, seen, prompt);
    const char begun[] = "Typed-\x1A";
    ASSERT_EQ(::write(master, begun, sizeof begun - 1), static_cast<ssize_t>(sizeof begun - 1));
    // Asked again once the terminal is quiet again; what was typed before Ctrl+Z is gone.
    screen(master, seen, prompt + prompt);
    EXPECT_NE(seen.find(prompt + prompt), std::string::npos) << seen;
    const char typed[] = "Typed-Secret-42\n";
    ASSERT_EQ(::write(master, typed, sizeof typed - 1), static_cast<ssize_t>(sizeof typed - 1));
    screen(master, seen, "shown text");
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    EXPECT_NE(seen.find("shown text"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("Secret"), std::string::npos) << seen;
}

// On a terminal a refused new passphrase is explained and asked again; nothing is saved with it.
TEST_F(Terminal, RefusedNewPassphraseIsAskedAgain) {
    std::string carrier = path("note.exe");
    std::string text = path("text.txt");
    writebytes(text, "typed note");
    std::string tool = toolpath();
    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0) GTEST_SKIP() << "no pseudo-terminal to run the tool on";
    if (child == 0) {
        execl(tool.c_str(), tool.c_str(), "write", carrier.c_str(), "-i", text.c_str(), "--program",
              program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    const std::string prompt = "New passphrase: ";
    struct Answer {
        const char* typed;
        const char* shown;  // what the terminal must show next
    } answers[] = {
        {"\n", "the new passphrase is empty"},
        {u8"café\n", "cannot represent"},
        {"good\n", "Repeat the new passphrase: "},
        {"good\n", nullptr},
    };
    screen(master, seen, prompt);
    for (const Answer& a : answers) {
        size_t before = seen.size();
        ASSERT_EQ(::write(master, a.typed, std::strlen(a.typed)),
                  static_cast<ssize_t>(std::strlen(a.typed)));
        if (!a.shown) break;
        // Each text first appears after its answer.
        screen(master, seen, a.shown);
        EXPECT_NE(seen.find(a.shown, before), std::string::npos) << seen;
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    EXPECT_EQ(unseal(carrier, keybytes("good")), "typed note");
}

// A new passphrase typed on the terminal is followed by its strength, before it is repeated, for
// write and for passwd; the current passphrase of passwd gets none.
TEST_F(Terminal, NewPassphraseShowsItsStrength) {
    std::string carrier = path("note.exe");
    std::string text = path("text.txt");
    writebytes(text, "typed note");
    std::string tool = toolpath();
    static const struct {
        const char* name;
        bool passwd;
        const char* typed;
        const char* shown;
    } cases[] = {
        {"write, weak", false, "dragon2024",
         "strength: very weak (an attacker at 10^10 guesses a second: instantly)\r\n"},
        {"passwd, strong", true, "correct horse battery staple",
         "strength: strong (an attacker at 10^10 guesses a second: about "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.passwd) sealcarrier(carrier, programbytes, "typed note", keybytes("old"));
        int master = -1;
        pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
        if (child < 0) GTEST_SKIP() << "no pseudo-terminal to run the tool on";
        if (child == 0) {
            if (c.passwd)
                execl(tool.c_str(), tool.c_str(), "passwd", carrier.c_str(),
                      static_cast<char*>(nullptr));
            else
                execl(tool.c_str(), tool.c_str(), "write", carrier.c_str(), "-i", text.c_str(),
                      "--program", program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string seen;
        if (c.passwd) {
            screen(master, seen, "Passphrase for ");
            ASSERT_EQ(::write(master, "old\n", 4), 4);
        }
        screen(master, seen, "New passphrase: ");
        size_t asked = seen.size();
        std::string answer = std::string(c.typed) + "\n";
        ASSERT_EQ(::write(master, answer.data(), answer.size()),
                  static_cast<ssize_t>(answer.size()));
        screen(master, seen, "Repeat the new passphrase: ");
        size_t shown = seen.find(c.shown, asked);
        EXPECT_NE(shown, std::string::npos) << seen;
        EXPECT_LT(shown, seen.find("Repeat the new passphrase: ")) << seen;
        ASSERT_EQ(::write(master, answer.data(), answer.size()),
                  static_cast<ssize_t>(answer.size()));
        int status = 0;
        screen(master, seen, "\x04");  // everything up to the end
        waitpid(child, &status, 0);
        close(master);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
        // Once, and never for the current passphrase.
        EXPECT_EQ(seen.find("strength:", shown + 1), std::string::npos) << seen;
        EXPECT_EQ(seen.find("strength:"), shown) << seen;
        EXPECT_EQ(unseal(carrier, keybytes(c.typed)), "typed note");
    }
}

#endif

// Scripts give the passphrase from a descriptor: no strength line among their messages.
TEST_F(PassphraseBytes, NoStrengthWithoutATerminal) {
    std::string carrier = path("note.exe");
    CliResult made = write(carrier, "text", {"dragon2024", "dragon2024"}, {"--program", program});
    EXPECT_EQ(made.code, 0) << made.err;
    EXPECT_EQ(made.err.find("strength"), std::string::npos) << made.err;
    CliResult changed = passwd(carrier, {"dragon2024", "correct horse", "correct horse"});
    EXPECT_EQ(changed.code, 0) << changed.err;
    EXPECT_EQ(changed.err.find("strength"), std::string::npos) << changed.err;
    EXPECT_EQ(unseal(carrier, keybytes("correct horse")), "text");
}
