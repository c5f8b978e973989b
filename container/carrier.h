// The carrier road: reading a carrier (a program with a sealed note behind its last byte) and
// saving one. The program and the command-line tool take the same steps through here; nothing
// here shows a message, each result says what happened and the caller words it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SealedNote;

// ---- Reading ----

enum class CarrierState {
    note,        // a sound end header; after readcarrier also a structurally sound note
    nonote,      // the file exists but ends in no trailer
    missing,     // nothing exists under the path
    unreadable,  // the file cannot be read (held open by another program, no permission)
    damaged,     // a trailer is there but cannot be a note; damage says why
};

enum class CarrierDamage {
    none,
    endunreadable,      // the end header cannot be read
    beyondstart,        // the end header's trailer length reaches past the start of the file
    tooshort,           // the trailer is shorter than a note header
    notanote,           // the trailer does not start with a note's magic
    truncated,          // fewer payload bytes than the header's padded length
    wronglength,        // more payload bytes than the header's padded length
    textbeyondpadding,  // the header's text length exceeds its padded length
    partialblock,       // the header's padded length is not a whole number of cipher blocks
};

struct CarrierInfo {
    CarrierState state = CarrierState::unreadable;
    CarrierDamage damage = CarrierDamage::none;
    bool trailer = false;   // a sound end header was found: offset and length are known
    bool parsed = false;    // the trailer was parsed into the note (also for the last two damages)
    uint32_t offset = 0;    // where the trailer starts: the length of the program before it
    uint32_t length = 0;    // bytes of trailer data
    uint32_t filesize = 0;  // the whole file
    uint32_t payload = 0;   // truncated, wronglength: the payload bytes behind the note header
    uint32_t padded = 0;    // truncated, wronglength: the payload the note header announces
};

// Looks for path's end header only, parsing nothing: state note (a sound end header), nonote,
// missing, unreadable, or damaged with endunreadable or beyondstart. Never throws FEDError.
CarrierInfo findtrailer(const std::string& path);

// findtrailer, then the trailer data read and parsed into note, which changes only when parse
// succeeds. Besides what the parser refuses (tooshort, notanote, truncated, wronglength), a
// header that can never verify (textbeyondpadding, partialblock) is damaged, parsed all the
// same, so that it is not mistaken later for a wrong passphrase by a caller who asks. A damaged
// payload cannot be told from a wrong passphrase without the key: it passes as a note. Trailer
// data that cannot be read gives unreadable with trailer true. Never throws FEDError; out of
// memory it throws std::bad_alloc.
CarrierInfo readcarrier(const std::string& path, SealedNote& note);

// ---- Saving ----

// The temporary file a save goes through, beside its destination so that the last step is one
// replacement. The road calls create, writes through path(), then commit or discard.
class CarrierTemporary {
public:
    virtual ~CarrierTemporary() = default;
    // Makes (or only names, when the copy step makes the file) a fresh file beside destination,
    // whose links are already followed. False when none can be had there.
    virtual bool create(const std::string& destination) = 0;
    // A path through which the file layer opens it while it exists.
    virtual const std::string& path() const = 0;
    // Puts it in destination's place in one step. False with destination as it was; what is
    // left of the temporary is then for discard.
    virtual bool commit(const std::string& destination) = 0;
    // Removes it if it exists; nothing of it remains.
    virtual void discard() = 0;
};

// The program's temporary: a name Hushpad-XXXX.tmp (or, deep in a long path, a shorter one) that
// nothing holds yet, beside destination (freesavetempname); the copy step makes the file, replacefile commits it, removefile discards it.
class NamedTemporary : public CarrierTemporary {
public:
    NamedTemporary() = default;
    // Adopts a name the caller has already filled (finishcarrier).
    explicit NamedTemporary(const std::string& name) : name(name) {}
    bool create(const std::string& destination) override;
    const std::string& path() const override { return name; }
    bool commit(const std::string& destination) override;
    void discard() override;

private:
    std::string name;
};

// The bare program a save puts in front of the note: the first length bytes of path (copyprefix,
// into a temporary that exists), or the whole file through the system's own copy (copywritable,
// which makes the temporary itself).
struct ProgramPart {
    const char* path;
    uint32_t length;
    bool whole;

    static ProgramPart prefix(const char* path, uint32_t length) { return {path, length, false}; }
    static ProgramPart wholefile(const char* path) { return {path, 0, true}; }
};

enum class CarrierWrite {
    ok,             // destination is now the verified carrier
    createfailed,   // no temporary file could be had beside destination
    copyfailed,     // the program could not be copied into the temporary file
    trailerfailed,  // the trailer (saveprogram: the program) could not be written or flushed
    verifyfailed,   // what the temporary holds is not exactly the note behind the program
    replacefailed,  // the temporary could not take destination's place
};

// The save road. note must be empty or sealed under its current key. A temporary beside
// destination, the program copied into it, then completecarrier, then the commit. On ok
// destination is the verified carrier and nothing else remains; on every other result the
// temporary is discarded and destination is untouched. An exception (memory running out) also
// discards the temporary, and passes on.
CarrierWrite savecarrier(const SealedNote& note, const ProgramPart& program,
                         const std::string& destination, CarrierTemporary& tmp);

// The same road with no note: the bare program, flushed to the disk, in destination's place.
CarrierWrite saveprogram(const ProgramPart& program, const std::string& destination,
                         CarrierTemporary& tmp);

// The middle of the road, for a temporary tmp that already holds the bare program (a trailer
// already in it is replaced): appends the serialised note behind its last byte, flushes it, reads
// the trailer back through a fresh accessor and requires it to sit right behind the program and
// the bytes read back to pass SealedNote::checkstored (equal to what was written, and opening
// under the note's key). ok: tmp is the verified carrier; trailerfailed or verifyfailed: it is
// not. tmp is neither moved nor removed. Never throws FEDError.
CarrierWrite completecarrier(const SealedNote& note, const std::string& tmp);

// completecarrier for trailer data taken as it is from another carrier, deciphering nothing:
// the bytes read back must sit right behind the program and equal data byte for byte.
CarrierWrite completeverbatim(const std::vector<unsigned char>& data, const std::string& tmp);

// savecarrier with completeverbatim for its middle: data moved, byte for byte, behind another
// program. The same promises as savecarrier.
CarrierWrite savetrailer(const std::vector<unsigned char>& data, const ProgramPart& program,
                         const std::string& destination, CarrierTemporary& tmp);

// The tail of the road for a named tmp the caller filled with the bare program:
// completecarrier, then tmp replaces destination; on every result but ok tmp is removed and
// destination is untouched. Never throws FEDError.
CarrierWrite finishcarrier(const SealedNote& note, const std::string& tmp,
                           const std::string& destination);

// Writes the first count bytes of source to destination (created when missing), in 4096-byte
// chunks through the file layer, and ends destination there, so an older, longer file of that
// name leaves nothing behind. False at the first failed open, read, write or truncation; a
// partly written destination is then left as it is.
bool copyprefix(const char* source, const char* destination, uint32_t count);
