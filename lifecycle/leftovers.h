// The temporary files a killed or cut-short run leaves behind, and the marks that tell them from
// the ones a running Hushpad still uses: the saves' temporaries beside a carrier and the copies
// in tempdir.
#pragma once

#include <string>

#include "handles.h"

// The kinds of temporary a mark can name.
enum class Leftover { save, copy };

// Marks the temporary named name (its folder aside) as in use for as long as the returned
// handle, or one duplicated from it into another process, is open: a named mutex of the user's
// session. Empty when such a mark already exists (another run uses a file of that name in some
// folder: draw another name) or none can be made.
UniqueHandle marktemporary(Leftover kind, const std::string& name);

// Removes the saves' temporaries in folder (ending in a backslash) that carry no mark: left by a
// save that was killed, or by a program that ended in the middle of one. Whatever cannot be
// removed stays.
void removestalesaves(const std::string& folder);

// Removes the temporary copies in tempdir that carry no mark and that the erase switch would
// take (bare copies, no link, not running): left by a killed session, or by a start that ended
// before its hand-back. Whatever cannot be removed stays.
void removestalecopies();
