// Benchmark of Save for the largest note, in-process through the program's own functions and its
// real main window. It times the whole Save command, then each of its stages alone (text out of
// the editor, seal, copy of the program, trailer write and flush, read-back, its check,
// replace), and as the baseline the two stages no save can do without: sealing the text (bareseal)
// and writing the carrier's bytes once. Usage: uibench_save [repetitions] [chinese <length>]: the
// largest ASCII note, or the Chinese one of that length; needs HUSHPAD_EXE and HUSHPAD_BUILD.
// Prints "stage <name> <s>" lines and "figure save[-chinese-<size>] hushpad <s> baseline <s>
// ratio <r> target <t>".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "aes.h"
#include "benchtext.h"
#include "carrier.h"
#include "document.h"
#include "driver.h"
#include "editor.h"
#include "os.h"
#include "fileenddata.h"
#include "mainwindow.h"
#include "plaintext.h"
#include "resource.h"
#include "sealednote.h"
#include "sha256.h"
#include "startup.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "uibench_save: %s\n", what);
    std::exit(1);
}

// Lets the window handle what its creation and the last save posted, as its loop would.
void pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// The Save command as the File menu gives it; the editor is unmodified afterwards only when the
// carrier was written.
void savecommand(MainWindow& window) {
    SendMessageA(window.handle(), WM_COMMAND, IDM_SAVE, 0);
}

// The read-back check is two steps of its own: reading the trailer back, and the one pass over
// the bytes read that compares them with the note and deciphers them under its key.
enum Stage { textout, seal, copy, write, readback, check, replace, stagecount };
const char* const stagenames[stagecount] = {"text-out",  "seal",  "copy-program", "write-flush",
                                            "read-back", "check", "replace"};

// One save taken apart, stage by stage, in the order and with the calls the Save command makes.
void timestages(MainWindow& window, const std::string& destination,
                std::vector<double> (&times)[stagecount]) {
    SealedNote& note = window.document().note();
    double t = uibench::now();
    Plaintext text;
    geteditortext(window.editor(), text);
    double t1 = uibench::now();
    note.settext(text);
    double t2 = uibench::now();
    std::string tmp;
    if (!tempname(dirpart(destination), "Hushpad", "tmp", tmp) ||
        !copywritable(startupstate.selfpath.c_str(), tmp.c_str()))
        fail("cannot copy the program");
    double t3 = uibench::now();
    std::vector<unsigned char> data;
    note.serialize(data);
    uint32_t offset;
    {
        FileEndData trailer(tmp, false);
        offset = trailer.found() ? trailer.offset() : 0;
        if (!trailer.write(data)) fail("cannot write the trailer");
    }
    if (!file(tmp.c_str(), FileMode::create).flush()) fail("cannot flush");
    double t4 = uibench::now();
    std::vector<unsigned char> back;
    {
        FileEndData trailer(tmp, true);
        if (!trailer.found() || (offset && trailer.offset() != offset) || !trailer.read(back))
            fail("the trailer cannot be read back");
    }
    double t5 = uibench::now();
    if (!note.checkstored(back)) fail("the read-back check failed");
    double t6 = uibench::now();
    if (!replacefile(tmp.c_str(), destination.c_str())) fail("cannot replace the carrier");
    double t7 = uibench::now();
    const double marks[] = {t, t1, t2, t3, t4, t5, t6, t7};
    for (int stage = 0; stage < stagecount; ++stage)
        times[stage].push_back(marks[stage + 1] - marks[stage]);
}

// Sealing and nothing more, as SealedNote::settext did before it took over the save's proof that
// the payload deciphers to the text: padded to whole blocks, enciphered under key with a fresh
// IV, and the check value. The floor keeps this fixed, so that moving a check into sealing
// cannot make the ratio look better.
void bareseal(const unsigned char key[32], const Plaintext& text,
              std::vector<unsigned char>& payload, unsigned char digest[32]) {
    uint32_t padded = (text.size() + 15) / 16 * 16;
    std::vector<unsigned char> sealed(padded);
    Plaintext block(padded);
    block.append(text.data(), text.size());
    block.resize(padded);
    std::memset(block.data() + text.size(), 0, padded - text.size());
    unsigned char iv[16], chain[16];
    systemrandom(iv, sizeof iv);
    std::memcpy(chain, iv, sizeof chain);
    AesSchedule schedule;
    schedule.setencrypt(key);
    cbcencrypt(block.data(), sealed.data(), static_cast<int>(padded), chain, schedule);
    Sha256 context;
    context.init();
    context.update(text.data(), text.size());
    context.update(iv, sizeof iv);
    context.finish(digest);
    payload.swap(sealed);
}

// The floor: the same text sealed (bareseal), and the bytes a carrier consists of written to a
// new file in one go, without copy, flush, check or rename.
double timefloor(MainWindow& window, const std::vector<unsigned char>& program,
                 const Plaintext& text, const unsigned char key[32], const std::string& path) {
    SealedNote& note = window.document().note();
    double t0 = uibench::now();
    std::vector<unsigned char> payload;
    unsigned char digest[32];
    bareseal(key, text, payload, digest);
    std::vector<unsigned char> data(note.header(), note.header() + SealedNote::headersize);
    data.insert(data.end(), payload.begin(), payload.end());
    uint32_t end[2] = {0xDEADBEEF, static_cast<uint32_t>(data.size())};
    {
        file out(path.c_str(), FileMode::create);
        if (!out.write(program.data(), static_cast<uint32_t>(program.size())) ||
            !out.write(data.data(), static_cast<uint32_t>(data.size())) ||
            !out.write(end, sizeof end))
            fail("cannot write the floor's file");
    }
    double elapsed = uibench::now() - t0;
    removefile(path.c_str());
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    if (runs < 1) runs = 1;
    std::string exe = driver::hushpadexe();
    if (exe.empty()) fail("HUSHPAD_EXE is not set");
    std::string folder = driver::freshfolder("uibench-save");
    if (folder.empty()) fail("cannot make the benchmark folder (HUSHPAD_BUILD)");

    startup();
    aesbuildtables();
    // Every save copies the running program; here that must be Hushpad.exe, not this benchmark.
    std::string program = folder + "Hushpad.exe";
    if (!CopyFileA(exe.c_str(), program.c_str(), FALSE)) fail("cannot copy Hushpad.exe");
    startupstate.selfpath = program;
    std::string programbytes;
    if (!driver::readfile(program, programbytes)) fail("cannot read Hushpad.exe");
    std::vector<unsigned char> image(programbytes.begin(), programbytes.end());

    bool chinese = argc > 3 && std::strcmp(argv[2], "chinese") == 0;
    int length = chinese ? std::atoi(argv[3]) : uibench::notelength;
    std::string utf8 = uibench::toutf8(
        uibench::notetext(length, chinese ? uibench::Script::chinese : uibench::Script::ascii));
    Plaintext text;
    text.append(utf8.data(), static_cast<uint32_t>(utf8.size()));
    Plaintext passphrase;
    passphrase.append("bench", 6);
    unsigned char key[32];
    sha256(passphrase.data(), passphrase.size(), key);

    auto document = std::make_unique<Document>();
    document->note().setkey(passphrase);
    MainWindow window(std::move(document), startupstate.selfpath);
    HWND editor = window.editor();
    seteditortext(editor, text);
    pump();
    if (SendMessageW(editor, WM_GETTEXTLENGTH, 0, 0) != length)
        fail("the editor does not hold the note");
    std::string carrier = folder + "note.exe";
    // Binds the document to its carrier, so Save writes there without a dialog.
    window.document().note().settext(text);
    if (!window.document().saveas(carrier, {startupstate.selfpath, {}}))
        fail("cannot write the first carrier");

    // The stages replace a carrier of their own: replacing the window's would look to its next
    // Save like a write from elsewhere, and the question would stop the benchmark.
    std::string staged = folder + "stages.exe";
    if (!CopyFileA(carrier.c_str(), staged.c_str(), FALSE)) fail("cannot copy the carrier");
    std::vector<double> save, floor, stages[stagecount];
    // One unmeasured save first: it brings the program file and the carrier into the cache.
    savecommand(window);
    for (int run = 0; run < runs; ++run) {
        double t0 = uibench::now();
        SendMessageA(editor, EM_SETMODIFY, TRUE, 0);
        savecommand(window);
        if (SendMessageA(editor, EM_GETMODIFY, 0, 0)) fail("Save failed");
        save.push_back(uibench::now() - t0);
        pump();
        timestages(window, staged, stages);
        floor.push_back(timefloor(window, image, text, key, folder + "floor.exe"));
    }

    double sum = 0;
    for (int stage = 0; stage < stagecount; ++stage) {
        double m = uibench::median(stages[stage]);
        sum += m;
        std::printf("stage %s %.3f\n", stagenames[stage], m);
    }
    std::printf("stage sum %.3f\n", sum);
    double h = uibench::median(save);
    double b = uibench::median(floor);
    std::string name = "save";
    if (chinese)
        name += length % 1048576 ? "-chinese-" + std::to_string(length / 1024) + "K"
                                 : "-chinese-" + std::to_string(length / 1048576) + "M";
    std::printf("figure %s hushpad %.3f baseline %.3f ratio %.2f target 2.5 runs %d\n",
                name.c_str(), h, b, b > 0 ? h / b : 0, runs);
    std::fflush(stdout);
    // Closing would first empty 4 MB out of the editor, which Wine does very slowly.
    driver::removetree(folder);
    ExitProcess(0);
}
