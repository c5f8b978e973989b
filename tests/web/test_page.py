"""The web page in headless Chromium, through its own controls, against hushpad-cli's carriers.

Each test starts the page afresh from build/web/hushpad.html; carriers come from hushpad-cli
(the native build), and what the page saves is read back by hushpad-cli.
"""
import os
import shutil
import struct
import tempfile
import time
import unittest

from selenium.webdriver.common.keys import Keys

import page as P

# Note texts with Chinese, CR LF breaks as the program keeps them, and a character beyond the BMP.
TEXT = "第一行：你好\n第二行 second line\n第三行 許功蓋 😀"


def trailer(data):
    """(program part, note header) of a carrier's bytes, as its end header places them."""
    marker, length = struct.unpack_from("<II", data, len(data) - 8)
    assert marker == 0xDEADBEEF
    start = len(data) - 8 - length
    return data[:start], data[start:start + 76]


class PageTest(unittest.TestCase):
    fragment = ""
    languages = "en-US"

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="hushpad-webtest-")
        self.page = P.Page(self.fragment, self.languages)

    def tearDown(self):
        self.page.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def carrier(self, name, text=TEXT, passphrase="pw", *extra):
        path = os.path.join(self.folder, name)
        P.writecarrier(path, text, passphrase, *extra)
        return path

    def opened(self, path, passphrase):
        self.page.open(path, passphrase)
        self.page.waitmessage("is open")


class Opening(PageTest):
    # (case, passphrase, the code page hushpad-cli seals it in): the page tries the program's
    # forms, 950 first with '?' for a missing character, then the exact forms of each code page.
    CASES = [
        ("ascii", "correct horse", "950"),
        ("traditional in 950", "密碼 pass", "950"),
        ("simplified in 936", "简体密码", "936"),
        ("japanese in 932", "パスワード", "932"),
        ("korean in 949", "비밀번호", "949"),
        ("western in 1252", "pässwörd", "1252"),
    ]

    def test_passphrases_in_each_code_page_form(self):
        for n, (case, passphrase, codepage) in enumerate(self.CASES):
            with self.subTest(case):
                path = self.carrier("cp%s-%d.exe" % (codepage, n), TEXT, passphrase,
                                    "--codepage", codepage)
                self.opened(path, passphrase)
                self.page.waittext(TEXT)
                self.assertFalse(self.page.edited())

    def test_wrong_passphrase_then_the_right_one(self):
        path = self.carrier("note.exe", TEXT, "right one")
        self.page.open(path, "wrong one")
        self.page.waitmessage("Invalid passphrase!")
        self.assertEqual(self.page.el("passphrase").get_attribute("value"), "")
        self.assertTrue(self.page.el("entry").is_displayed())
        # This time with the Open button instead of Enter.
        self.page.el("passphrase").click()
        self.page.insert("right one")
        self.page.click("open")
        self.page.waitmessage("is open")
        self.page.waittext(TEXT)
        self.assertEqual(self.page.el("passphrase").get_attribute("value"), "")

    def test_files_that_hold_no_note_are_refused_and_the_page_goes_on(self):
        good = self.carrier("good.exe", "still here")
        with open(good, "rb") as f:
            data = f.read()
        program, _ = trailer(data)
        cases = []
        # The end header gives a trailer longer than the file.
        cases.append(("end header beyond the start", data[:-8] + struct.pack("<II", 0xDEADBEEF, 10 ** 8),
                      "damaged"))
        # The trailer does not start with a note's magic.
        spoiled = bytearray(data)
        spoiled[len(program)] ^= 0xFF
        cases.append(("no magic", bytes(spoiled), "damaged"))
        # The payload cut short: the header announces more than there is.
        cut = data[:len(program) + 76] + struct.pack("<II", 0xDEADBEEF, 76)
        cases.append(("payload cut", cut, "damaged"))
        cases.append(("a program with no note", program, "holds no note"))
        cases.append(("not a program", b"just some text\r\n" * 100, "not a Hushpad note"))
        self.opened(good, "pw")
        for case, bytes_, message in cases:
            with self.subTest(case):
                path = os.path.join(self.folder, case.replace(" ", "-") + ".exe")
                with open(path, "wb") as f:
                    f.write(bytes_)
                self.page.pick(path)
                self.page.waitmessage(message)
                # The note that was open stays open and usable.
                self.page.waittext("still here")
                self.assertFalse(self.page.el("save").get_attribute("disabled"))
        self.opened(good, "pw")
        self.page.waittext("still here")

    def test_read_only_note_is_shown_read_only(self):
        path = self.carrier("ro.exe", "look, don't touch", "pw", "--readonly")
        self.opened(path, "pw")
        self.assertTrue(self.page.js("return document.title").endswith(" [read-only]"))
        self.assertEqual(self.page.el("readonlystatus").text, "Read-only")
        self.page.click("note")
        self.page.el("note").send_keys("typed")
        self.page.insert("inserted")
        time.sleep(0.3)
        self.page.waittext("look, don't touch")
        self.assertFalse(self.page.edited())
        self.assertTrue(self.page.el("save").get_attribute("disabled"))


class Saving(PageTest):
    def test_edit_and_save_reads_back_with_the_tool(self):
        path = self.carrier("note.exe", TEXT, "密碼 pass")
        with open(path, "rb") as f:
            before = f.read()
        self.opened(path, "密碼 pass")
        self.page.atend()
        note = self.page.el("note")
        # Typed keys (non-ASCII in the BMP), Enter, and an emoji as an input method commits it.
        note.send_keys(Keys.ENTER, "añadido é 中文")
        self.page.insert(" 🎉")
        self.assertTrue(self.page.edited())
        self.page.click("save")
        after = self.page.download("note.exe")
        self.page.waitmessage("Saved note.exe")
        self.assertFalse(self.page.edited())

        program_before, header_before = trailer(before)
        program_after, header_after = trailer(after)
        self.assertEqual(program_after, program_before)
        self.assertNotEqual(header_after[40:56], header_before[40:56], "a fresh IV")
        # Flags and window size as the carrier had them.
        self.assertEqual(header_after[64:76], header_before[64:76])
        saved = os.path.join(self.folder, "saved.exe")
        with open(saved, "wb") as f:
            f.write(after)
        typed = TEXT + "\nañadido é 中文 🎉"
        self.assertEqual(P.readcarrier(saved, "密碼 pass"), typed)
        # Stored with CR LF line breaks, as the program keeps them.
        self.assertEqual(P.storedlength(saved), len(typed.replace("\n", "\r\n").encode("utf-8")))

    def test_new_note_is_a_carrier_of_the_carried_program(self):
        self.page.click("new")
        note = self.page.el("note")
        note.click()
        note.send_keys("a new note", Keys.ENTER, "第二行")
        self.page.click("save")
        self.page.setnewpassphrase("新密碼 new")
        self.page.answername("fresh")
        data = self.page.download("fresh.exe")
        program, header = trailer(data)
        with open(P.program_path(), "rb") as f:
            self.assertEqual(program, f.read())
        path = os.path.join(self.folder, "fresh.exe")
        with open(path, "wb") as f:
            f.write(data)
        self.assertEqual(P.readcarrier(path, "新密碼 new"), "a new note\n第二行")

    def test_new_passphrase_refusals_and_strength(self):
        path = self.carrier("note.exe", "text", "old")
        self.opened(path, "old")
        self.page.click("setpassphrase")
        self.page.setnewpassphrase("one", "two")
        self.page.waitmessage("Passphrases don't match")
        self.page.el("newpassphrase1").clear()
        self.page.el("newpassphrase1").click()
        # Code page 950 has no emoji: Hushpad's dialog would store another byte for it.
        self.page.insert("smile 😀")
        self.page.until(lambda: self.page.el("strength").text.startswith("Strength: "),
                        "the strength line")
        self.page.el("newpassphrase2").clear()
        self.page.el("newpassphrase2").click()
        self.page.insert("smile 😀")
        self.page.click("passphraseok")
        self.page.waitmessage("cannot be used")
        self.page.click("passphrasecancel")
        self.page.click("setpassphrase")
        self.page.setnewpassphrase("新的 passphrase")
        self.page.waitmessage("new passphrase is set")
        self.page.click("save")
        data = self.page.download("note.exe")
        with open(path, "wb") as f:
            f.write(data)
        self.assertEqual(P.readcarrier(path, "新的 passphrase"), "text")

    def test_export_gives_the_text_in_utf8_with_crlf(self):
        path = self.carrier("note.exe")
        self.opened(path, "pw")
        self.page.click("export")
        self.assertEqual(self.page.download("note.txt"),
                         TEXT.replace("\n", "\r\n").encode("utf-8"))

    def test_no_network_request_is_made_and_nothing_is_stored(self):
        path = self.carrier("note.exe")
        self.opened(path, "pw")
        self.page.atend()
        self.page.el("note").send_keys("!")
        self.page.click("save")
        self.page.download("note.exe")
        self.page.click("export")
        self.page.download("note.txt")
        self.page.click("new")
        requests = self.page.requests()
        self.assertTrue(any(url.startswith("file://") for url in requests), requests)
        others = [u for u in requests if not u.startswith(("file://", "data:", "blob:"))]
        self.assertEqual(others, [])
        # Nothing refused by the page's own policy either, and nothing stored.
        errors = [e["message"] for e in self.page.driver.get_log("browser")
                  if e["level"] == "SEVERE"]
        self.assertEqual(errors, [])
        self.assertEqual(self.page.js(
            "return [localStorage.length, sessionStorage.length, document.cookie,"
            " !!(navigator.serviceWorker && navigator.serviceWorker.controller)]"),
            [0, 0, "", False])


class Editing(PageTest):
    def test_find_replace_undo_redo_and_the_caret_position(self):
        path = self.carrier("note.exe", "one two\nthree two\nfour")
        self.opened(path, "pw")
        self.page.click("find")
        search = self.page.until(lambda: self.page.driver.find_elements(
            "css selector", ".cm-search input[name=search]"), "the find panel")[0]
        search.send_keys("two")
        self.page.driver.find_element("css selector", ".cm-search input[name=replace]") \
            .send_keys("2")
        self.page.driver.find_element("css selector", ".cm-search button[name=replaceAll]").click()
        self.page.waittext("one 2\nthree 2\nfour")
        self.assertTrue(self.page.edited())
        note = self.page.el("note")
        note.click()
        note.send_keys(Keys.CONTROL, "z")
        self.page.waittext("one two\nthree two\nfour")
        note.send_keys(Keys.CONTROL, Keys.SHIFT, "z")
        self.page.waittext("one 2\nthree 2\nfour")
        self.page.atend()
        self.page.until(lambda: self.page.el("position").text == "Ln 3, Col 5",
                        "the caret's position (saw %r)" % self.page.el("position").text)

    def test_the_program_limit_refuses_a_longer_text(self):
        # The program's editor holds 4,194,304 characters, a line break counting one.
        limit = 4194304
        text = ("x" * 1023 + "\n") * (limit // 1024 - 1) + "y" * 1020
        path = self.carrier("big.exe", text)
        self.opened(path, "pw")
        self.page.atend()
        self.page.insert("1234")
        self.page.until(lambda: self.page.js(
            "return document.querySelector('#note .cm-line:last-child').textContent")
            .endswith("y1234"), "the four characters up to the limit")
        self.page.insert("5")
        self.page.waitmessage("4194304 characters")
        self.assertTrue(self.page.js(
            "return document.querySelector('#note .cm-line:last-child').textContent")
            .endswith("y1234"))


@unittest.skipUnless(os.environ.get("HUSHPAD_WEBPEER"),
                     "needs Hushpad.exe under Wine: scripts/test.sh runs this with webpeer")
class WithTheProgram(PageTest):
    """Notes passing between the page and the real Hushpad.exe under Wine, both ways."""

    # (locale of the Wine that runs the program, passphrase typed there): the program seals the
    # passphrase in its Windows' code page, and the page finds the form.
    CASES = [
        ("zh_TW.UTF-8", "密碼 pass 許功蓋"),
        ("zh_CN.UTF-8", "简体密码"),
        ("en_US.UTF-8", "pässwörd"),
    ]

    def test_carriers_the_program_sealed_open_in_the_page(self):
        for n, (locale, passphrase) in enumerate(self.CASES):
            with self.subTest(locale):
                path = os.path.join(self.folder, "program-%d.exe" % n)
                text = "from Hushpad.exe\nunder " + locale
                P.webpeer("make", P.program_path(), path, "INPUT", locale=locale,
                          input=passphrase + "\n" + text)
                self.opened(path, passphrase)
                self.page.waittext(text)

    def test_a_carrier_sealed_with_question_marks_opens_with_what_was_typed(self):
        # Older versions stored a character code page 950 lacks as '?': the page's second form.
        path = os.path.join(self.folder, "older.exe")
        P.webpeer("seal", P.program_path(), path, "INPUT", input="caf? ??\nsealed long ago")
        self.opened(path, "café 😀")
        self.page.waittext("sealed long ago")

    def test_a_note_the_page_made_opens_in_the_program(self):
        self.page.click("new")
        self.page.atend()
        self.page.el("note").send_keys("made in the page")
        self.page.insert("\n第二行 é")
        self.page.click("save")
        self.page.setnewpassphrase("網頁 page")
        self.page.answername("made")
        path = os.path.join(self.folder, "made.exe")
        with open(path, "wb") as f:
            f.write(self.page.download("made.exe"))
        shown = os.path.join(self.folder, "shown.txt")
        P.webpeer("show", path, "INPUT", shown, input="網頁 page")
        with open(shown, "rb") as f:
            self.assertEqual(f.read().decode("utf-8"), "made in the page\r\n第二行 é")


class IdleLock(PageTest):
    # Two seconds without input, named in the page's address as a user's setting would be.
    fragment = "#lock=2"

    def test_lock_empties_the_editor_and_the_passphrase_brings_the_unsaved_text_back(self):
        path = self.carrier("note.exe", "sealed text", "pw")
        self.opened(path, "pw")
        self.page.atend()
        self.page.el("note").send_keys(" plus unsaved")
        self.page.waitmessage("locked itself")
        self.assertTrue(self.page.el("entry").is_displayed())
        self.assertFalse(self.page.el("editorhost").is_displayed())
        self.page.waittext("")
        self.assertTrue(self.page.el("save").get_attribute("disabled"))
        self.page.typepassphrase("not it")
        self.page.waitmessage("Invalid passphrase!")
        self.page.waittext("")
        self.page.typepassphrase("pw")
        self.page.waitmessage("is open")
        self.page.waittext("sealed text plus unsaved")
        self.assertTrue(self.page.edited())


class Languages(PageTest):
    languages = "zh-TW,zh,en"

    def test_chinese_browser_gets_chinese_and_the_switch_gives_english(self):
        self.assertEqual(self.page.el("new").text, "開新檔案")
        path = self.carrier("note.exe")
        self.page.open(path, "wrong")
        self.page.waitmessage("無效密碼!")
        self.page.click("language")
        self.assertEqual(self.page.el("new").text, "New")


if __name__ == "__main__":
    unittest.main()
