// The web page's way into the container: one note at a time, held here between the page's calls
// (the carrier it came from, its sealed note, the key), with plain C entry points that the
// page's JavaScript calls through emscripten. Every buffer the page hands in (text, passphrase)
// is wiped here before the call returns; every clear text handed out stays in one Plaintext
// until hushpad_forget. Paths name files of emscripten's in-memory file system.
#pragma once

#include <cstdint>

extern "C" {

// What hushpad_open found.
enum HushpadOpened {
    hushpadnote = 0,        // a sealed note: ask for the passphrase (hushpad_unlock)
    hushpademptynote = 1,   // a carrier whose note is empty: nothing to unseal, no key
    hushpadprogram = 2,     // a Hushpad program with no note behind it
    hushpadnotcarrier = 3,  // no trailer, and not a Hushpad program
    hushpaddamaged = 4,     // a trailer that cannot be a note
    hushpadunreadable = 5,  // the file could not be read
};

// Builds the cipher tables; once, before anything else.
void hushpad_start();

// Reads path as a carrier and makes its note the current one, in place of any before; its
// program part (the bytes before the trailer) is what later saves put in front of the note, so
// path must stay until another note replaces it. On anything but hushpadnote and
// hushpademptynote the current note, its key and its program stay as they were.
int hushpad_open(const char* path);

// An empty new note in front of which a save puts the whole of program (the Hushpad.exe the page
// carries). No key.
void hushpad_new(const char* program);

// Tries the forms of the passphrase (UTF-16LE, bytes long) against the current note, the opening
// forms Hushpad and hushpad-cli try, for a Windows of code page 950 first. 1 when one opens it:
// its text is then in the revealed buffer (hushpad_revealed) and the key stays; 0 otherwise, no
// key, and always for an empty note, which proves no key. The passphrase's bytes are wiped.
int hushpad_unlock(unsigned char* utf16, uint32_t bytes);

// The text hushpad_unlock revealed (UTF-8, CR LF line breaks) and its length; hushpad_forget
// wipes it once the page has taken it.
const unsigned char* hushpad_revealed();
uint32_t hushpad_revealedsize();
void hushpad_forget();

// Makes the passphrase (UTF-16LE) the current note's key in the form a new passphrase takes in
// code page 950, as hushpad-cli does. 0 done; 1 empty; 2 a character code page 950 cannot hold
// exactly (Hushpad's dialog would store another byte), with the key unchanged. Wiped either way.
int hushpad_setpassphrase(unsigned char* utf16, uint32_t bytes);

// The strength of a passphrase being typed (UTF-16LE, wiped): word + 4 * time class + 32 when
// beyond, as strength.h counts them; hushpad_strengthamount then gives its amount.
int hushpad_strength(unsigned char* utf16, uint32_t bytes);
uint32_t hushpad_strengthamount();

// 1 when the current note has a key (opened, or a passphrase was set).
int hushpad_haskey();
int hushpad_readonly();

// Seals text (UTF-8 with LF line breaks, as the editor gives it; wiped) under the current key
// with a fresh IV, every line break as CR LF as the program keeps it. 0 done; 1 no key; 2 empty
// (the program refuses to save an empty note).
int hushpad_seal(unsigned char* utf8, uint32_t bytes);

// Writes the current note, as last sealed, behind the program part as destination through the
// container's save road (temporary file, program copied, trailer, read-back check, rename). The
// header's flags and window size stay as the carrier had them. A CarrierWrite value: 0 ok.
int hushpad_save(const char* destination);

// The idle lock: text (UTF-8 with LF, wiped) sealed into the current note under its key, and the
// key wiped; hushpad_unlock with the passphrase then reveals it again. 0 done, 1 no key.
int hushpad_lock(unsigned char* utf8, uint32_t bytes);
}
