// The note text's forms on the way in and out of the tool: the editor keeps UTF-8 with CR LF line
// breaks and no byte-order mark; files and pipes bring whatever their platform writes.
#pragma once

#include <cstdint>

#include "notelimit.h"
#include "plaintext.h"

// Appends one byte, doubling the block when it is full, so that a long text read piece by piece
// does not reallocate (and wipe) on every byte as exact growth would.
void pushbyte(Plaintext& buffer, unsigned char c);
// Makes room for more bytes behind the used ones, doubling the block as needed.
void makeroom(Plaintext& buffer, uint32_t more);

// Decodes the UTF-8 sequence at text[at]; on success sets codepoint, advances at and returns
// true. Overlong forms, surrogates, values beyond U+10FFFF and cut sequences are refused.
bool nextcodepoint(const unsigned char* text, uint32_t size, uint32_t& at, uint32_t& codepoint);

enum class TextForm { ok, notutf8, empty, toolong };
// The note text for an input: a leading byte-order mark dropped, every line break (LF, CR or
// CR LF) as CR LF. notutf8 gives the offset of the first bad byte in badoffset; empty: nothing
// but the mark was there; toolong: more than notelimit characters (notelimit.h: the program's
// editor would cut it). note must not be input; it is left as it was unless the result is ok.
TextForm notefrominput(const Plaintext& input, Plaintext& note, uint32_t& badoffset);
// notefrominput with text itself becoming the note: within its own block when that has room for
// the added bytes, so that a text read with room to spare is never copied whole.
TextForm intonote(Plaintext& text, uint32_t& badoffset);

// The note text for output into out (not note itself): unchanged, or with each CR LF as LF
// where the platform ends lines that way.
void notetooutput(const Plaintext& note, bool unixlines, Plaintext& out);
// notetooutput's unixlines form within text itself: each CR LF becomes LF.
void unixlinebreaks(Plaintext& text);
