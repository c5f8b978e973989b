// Opening a carrier for the tool: its trailer read through the container's own accessor and
// parser, with a diagnosis a user can act on when the note is missing or damaged.
#pragma once

#include <cstdint>
#include <string>

#include "sealednote.h"

enum class CarrierState {
    note,        // a structurally sound note is in `note`
    nonote,      // the file exists but ends in no trailer
    missing,     // nothing exists under the path
    notregular,  // a directory, FIFO or device; `problem` says which
    unreadable,  // the file cannot be read (held open by another program, no permission)
    damaged,     // a trailer is there but cannot be a note; `problem` says why
};

struct CarrierInfo {
    CarrierState state = CarrierState::unreadable;
    std::string problem;      // for damaged: what is wrong, in a few words; notregular: the kind
    bool trailer = false;     // a sound end header was found: offset and length are known
    uint32_t offset = 0;      // where the trailer starts: the length of the program before it
    uint32_t length = 0;      // bytes of trailer data
    uint32_t filesize = 0;    // the whole file
};

// Reads path's trailer into note. Besides what the parser refuses (short trailer, magic, length),
// a header that can never verify (text longer than its padding, padding not in whole blocks) is
// reported as damaged here, so that it is not mistaken later for a wrong passphrase. A damaged
// payload cannot be told from a wrong passphrase without the key: it passes as a note. Anything
// but a regular file is refused before the container opens it, which would wait on a FIFO.
CarrierInfo inspectcarrier(const std::string& path, SealedNote& note);

// The bare program inside path and its length: the part before the trailer of a carrier, the
// whole file otherwise. False (with a reason) for a file that cannot be read, is not a regular
// file, or whose end header is damaged, so that no one copies a program of unknown length.
bool programpart(const std::string& path, uint32_t& length, std::string& problem);
