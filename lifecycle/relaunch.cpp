// The hand-over to a temporary copy and the process start used in both directions.
#include "relaunch.h"

#include <windows.h>

#include <vector>

#include "carrier.h"
#include "handles.h"
#include "messages.h"
#include "errorbox.h"
#include "startup.h"
#include "win32/widen.h"

bool launchtempcopy(uint32_t programsize) {
    const char* self = startupstate.selfpath.c_str();
    // A name still taken (a copy that is running, or one left by a cancelled prompt) is not
    // written over: a running copy cannot be, and the user's double-click would fail.
    std::string copy;
    if (!freetempname(startupstate.tempdir, "Hushpad", "exe", copy) ||
        !copyprefix(self, copy.c_str(), programsize)) {
        showerror(text::copyerror);
        return false;
    }
    if (!runprogram(copy, quotedswitch("-edit:", self))) {
        // Ending with 0 here would look like success while the note never opens; the copy holds
        // only the program, so nothing is lost by removing it.
        showerror(text::copynotstarted);
        removefile(copy.c_str());
        return false;
    }
    return true;
}

bool runprogram(const std::string& executable, const std::string& arguments) {
    // CreateProcessW may write into its command line, so it gets a copy of its own.
    std::wstring buffer = widen("\"" + executable + "\" " + arguments);
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, &buffer[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &start, &info))
        return false;
    // Nobody waits for the other side of the protocol.
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    return true;
}

std::string quotedswitch(const char* name, const std::string& path) {
    return name + ("\"" + path + "\"");
}
