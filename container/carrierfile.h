// The carrier's file steps shared by the program and the command-line tool: copying the program,
// replacing one file by another in one step, and finishing a save so that it either leaves a
// verified carrier under the destination's name or leaves the destination as it was.
#pragma once

#include <cstdint>
#include <string>

class SealedNote;

// Writes the first count bytes of source to destination (created when missing), in 4096-byte
// chunks through the file layer, and ends destination there, so an older, longer file of that
// name leaves nothing behind. False at the first failed open, read, write or truncation; a
// partly written destination is then left as it is.
bool copyprefix(const char* source, const char* destination, uint32_t count);

// Copies source over destination (replacing it) and makes the copy writable: on Windows the
// read-only attribute that CopyFileA carries over is cleared, natively the mode becomes 0755.
// False when the copy fails; the state of destination is then unspecified.
bool copywritable(const char* source, const char* destination);

// Moves from onto to, replacing to in one step and writing through to the disk. On Windows a
// destination that is in use (held open without delete sharing) is retried for about two
// seconds. A read-only to stays read-only: on Windows the attribute is cleared for the move and
// set again afterwards. False when to could not be replaced; both files are then as they were.
bool replacefile(const char* from, const char* to);

// Deletes path; false when it could not be deleted (missing included).
bool removefile(const char* path);

enum class CarrierWrite {
    ok,             // destination is now the verified carrier
    trailerfailed,  // the trailer could not be appended to tmp or flushed to disk
    verifyfailed,   // what tmp holds is not exactly the note behind the program
    replacefailed,  // tmp could not be moved onto destination
};

// Finishes a save. tmp must already hold the bare program (a copy without a trailer; a trailer
// already in tmp is replaced); note must be empty or sealed under its current key. Appends the
// serialised note behind tmp's last byte, flushes tmp to disk, reads the trailer back through a
// fresh accessor and requires it to sit right behind the program, to equal what was written and
// the note to verify, then replaces destination by tmp in one step. On ok nothing but destination
// remains; on every other result tmp is removed and destination is untouched. Never throws
// FEDError.
CarrierWrite finishcarrier(const SealedNote& note, const std::string& tmp,
                           const std::string& destination);

// The first steps of finishcarrier for a caller that puts tmp in place itself (a temporary file
// that has no name yet, say): appends, flushes and verifies the note in tmp. ok: tmp is the
// verified carrier; trailerfailed or verifyfailed: it is not. tmp is neither moved nor removed.
// Never throws FEDError.
CarrierWrite completecarrier(const SealedNote& note, const std::string& tmp);
