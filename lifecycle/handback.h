// The last step of a temporary copy's run: the carrier it edited is started with the erase switch
// naming the copy, so that the copy does not outlive its use.
#pragma once

// When editmode is set, starts editpath with the erase switch naming selfpath; does nothing
// otherwise, and nothing on any call after the first. The carrier starts deleting this program's
// file at once, so call it only once the note is wiped and when the process is about to end.
void handback();
