// The program's entry point: start-up, the way the run takes, the editing phase with its
// message loop, and the hand-back of a temporary copy to its carrier.
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "aes.h"
#include "carrier.h"
#include "document.h"
#include "programfile.h"
#include "handback.h"
#include "messages.h"
#include "relaunch.h"
#include "errorbox.h"
#include "startup.h"
#include "win32/widen.h"
#include "../ui/about.h"
#include "../ui/capture.h"
#include "../ui/finder.h"
#include "../ui/language.h"
#include "../ui/mainwindow.h"
#include "../ui/passphrase.h"
#include "../ui/resource.h"

namespace {

// Global atoms outlive the process that added them, so every way out must give it back.
struct LinkAtom {
    LinkAtom() { registerlinkatom(); }
    ~LinkAtom() { releaselinkatom(); }
    LinkAtom(const LinkAtom&) = delete;
    LinkAtom& operator=(const LinkAtom&) = delete;
};

// The keys the accelerators see before the Find or Replace dialog does, so that they step the
// search and save from there as from the editor: F3, Shift+F3, Ctrl+S and Ctrl+Shift+S. Every
// other key stays the dialog's, which it needs for its fields (Ctrl+C, Ctrl+V, Ctrl+Z, Ctrl+A,
// Ctrl+H as Backspace) and its buttons (Enter, Esc, Tab, Alt and a mnemonic).
bool searchorsavekey(const MSG& message) {
    if (message.message != WM_KEYDOWN || GetKeyState(VK_MENU) < 0) return false;
    bool control = GetKeyState(VK_CONTROL) < 0;
    return message.wParam == VK_F3 ? !control : message.wParam == 'S' && control;
}

// Until the main window's destruction posts the quit message. The accelerator table is a
// resource of the module and goes with it.
void messageloop(HWND window) {
    HACCEL accelerators =
        LoadAcceleratorsW(startupstate.hinstance, MAKEINTRESOURCEW(IDR_ACCELERATORS));
    MSG message;
    // GetMessageW gives -1 for a failed call; taking that as a message would spin for ever.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (accelerators && searchorsavekey(message) &&
            TranslateAcceleratorW(window, accelerators, &message))
            continue;
        if (Finder::instance().dialogmessage(&message)) continue;
        if (accelerators && TranslateAcceleratorW(window, accelerators, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The way of the run, up to the point where the document is ready for the editor. Returns false
// with the exit code in code when the run ends without a window.
bool prepare(Document& document, int& code) {
    const std::string& editpath = startupstate.editpath;
    if (editpath.empty()) {
        // The one look at the running program's own trailer: the hand-over copies what lies
        // before it.
        CarrierInfo self = findtrailer(startupstate.selfpath.c_str());
        if (self.state == CarrierState::damaged) {
            showerror(text::programdamaged);
            code = -1;
            return false;
        }
        if (!self.trailer) return true;
        // A trailer that claims all but a few bytes of the program: a copy of those would not
        // start, and then nothing at all would be shown.
        if (!programfacts(startupstate.selfpath, self.offset).complete) {
            showerror(text::programdamaged);
            code = -1;
            return false;
        }
        code = launchtempcopy(self.offset) ? 0 : -1;
        return false;
    }
    switch (opencarrier(editpath, document, askpassphrase)) {
    case OpenResult::opened:
        return true;
    case OpenResult::notrailer:
        // No carrier is named, so there is nobody to hand back to: the erase switch would go
        // to whatever program the switch named.
        showerror(text::loaderror);
        code = -1;
        return false;
    case OpenResult::failed:
        code = -1;
        break;
    case OpenResult::cancelled:
        code = 0;
        break;
    }
    // No window opened, but the carrier still has to erase the copy this run is.
    handback();
    return false;
}

int run() {
    LinkAtom linkatom;
    auto document = std::make_unique<Document>();
    int code = 0;
    // From the first window on, the start-up prompt included.
    hidewindowsfromcapture();
    try {
        if (!prepare(*document, code)) return code;
    } catch (const std::bad_alloc&) {
        // A note too large for the memory there is cannot be loaded.
        showerror(text::loaderror);
        if (!document->path().empty()) handback();
        return -1;
    }
    {
        std::unique_ptr<MainWindow> window;
        try {
            window = std::make_unique<MainWindow>(std::move(document), startupstate.selfpath);
        } catch (const std::exception&) {
            // Also memory running out while the note goes into the editor.
            showerror(text::nowindow);
            handback();
            return -1;
        }
        // The title names the carrier, not the temporary copy that runs.
        if (!startupstate.editpath.empty()) window->settitle(widen(startupstate.editpath).c_str());
        messageloop(window->handle());
    }
    // After the note is wiped with the window object, and last, so the copy ends right after
    // starting the carrier that waits to delete it. The end of a session has done it already.
    handback();
    return 0;
}

}  // namespace

// wWinMain: the runtime then splits the command line from its UTF-16 form (__wargv), so a path
// in the switches keeps every character.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    // First, so that even start-up's messages speak the user's language.
    applylanguagechoice();
    startup();
    aesbuildtables();
    parseswitches(__argc, __wargv);
    return run();
}
