// Wiping what the system's libraries free: the Rich Edit control keeps the note's text in heap
// blocks of its own and frees them (on every edit, at the lock's new editor, at the close)
// without clearing them, and the libraries that lay that text out and pass it in messages do the
// same with their copies. Hushpad cannot reach those blocks, so their frees are made to go
// through wrappers of its own that wipe each block first.
#pragma once

// Routes the heap frees and reallocations that the editor's libraries import (riched20.dll,
// usp10.dll, user32.dll; HeapFree, HeapReAlloc, GlobalFree, LocalFree and the C runtime's free
// and realloc) through wrappers that wipe the whole block before it goes back to its heap. A
// reallocation then always moves, so no old copy is left behind either. Their import tables in
// this process are changed, nothing else; a library that is not loaded is passed over. Once per
// process (later calls do nothing), before the first editor holds any text.
void wipelibraryfrees();
