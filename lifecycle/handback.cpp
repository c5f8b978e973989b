// The hand-back of a temporary copy to its carrier, made once however the run ends.
#include "handback.h"

#include "relaunch.h"
#include "startup.h"

void handback() {
    // The end of a session hands back from the window procedure, and the loop's end then reaches
    // here again: a second carrier would only find the copy gone.
    static bool done = false;
    if (done || !startupstate.editmode) return;
    done = true;
    runprogram(startupstate.editpath, quotedswitch("-erase:", startupstate.selfpath));
}
