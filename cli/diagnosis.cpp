// The tool's words for a damaged carrier, and the program part of a file.
#include "diagnosis.h"

#include "programfile.h"
#include "system.h"

namespace {

std::string number(uint32_t value) {
    return std::to_string(value);
}

}  // namespace

// The numbers come from two places: info carries those of a trailer the parser turned down, while
// the last two cases ask note, whose header was read. With a text length of 20 and a padded length
// of 16 the result is "the text length (20) exceeds the padded length (16)".
std::string damagetext(const CarrierInfo& info, const SealedNote& note) {
    switch (info.damage) {
    case CarrierDamage::endunreadable:
        return "the end header cannot be read";
    case CarrierDamage::beyondstart:
        return "the end header gives a trailer length beyond the start of the file";
    case CarrierDamage::tooshort:
        return "the trailer is too short for a note header (" + number(info.length) + " bytes)";
    case CarrierDamage::notanote:
        return "the trailer does not start with a Hushpad note";
    case CarrierDamage::truncated:
        return "the payload is truncated (" + number(info.payload) + " of " + number(info.padded) +
               " bytes)";
    case CarrierDamage::wronglength:
        return "the trailer holds " + number(info.payload) +
               " payload bytes, the note header says " + number(info.padded);
    case CarrierDamage::textbeyondpadding:
        return "the text length (" + number(note.textlength()) + ") exceeds the padded length (" +
               number(note.paddedlength()) + ")";
    case CarrierDamage::partialblock:
        return "the padded length (" + number(note.paddedlength()) +
               ") is not a whole number of cipher blocks";
    case CarrierDamage::none:
        break;
    }
    // Reached with no damage recorded; callers get an empty text rather than an error.
    return std::string();
}

bool programpart(const std::string& path, uint32_t& length, std::string& problem) {
    std::string kind;
    if (checkregular(path, kind) == FileOpen::notregular) {
        problem = "it is not a regular file (" + kind + ")";
        return false;
    }
    CarrierInfo info = findtrailer(path);
    // Tested ahead of the state, because damage to the note does not matter here: a sound end
    // header is enough to know where the program stops. A trailer at offset 4096 gives a length of
    // 4096 whatever the note looks like.
    if (info.trailer) {
        length = info.offset;
        return true;
    }
    // Without a sound end header the whole file must not pass as the program, since it may include
    // trailer bytes.
    if (info.state == CarrierState::damaged) {
        problem = "its end header is damaged, so where the program ends is unknown";
        return false;
    }
    // An empty file also counts as having no note, so the size is checked too; it then shares the
    // message below with an unreadable one. length stays untouched whenever the result is false.
    if (info.state == CarrierState::nonote && info.filesize > 0) {
        length = info.filesize;
        return true;
    }
    problem =
        info.state == CarrierState::missing ? "it does not exist" : "it cannot be read or is empty";
    return false;
}

bool wholeprogram(const std::string& path, uint32_t length, std::string& problem) {
    ProgramFacts facts = programfacts(path, length);
    if (!facts.image || facts.whole) return true;
    // A program cut short may still hold its version resource, and one with a section zeroed
    // still has every header right: either way the carrier would no longer start, or crash.
    if (!facts.complete)
        problem = "not a whole program (cut short: its headers or sections reach past its " +
                  number(length) + " bytes)";
    else if (!facts.checksumset)
        problem = "not a whole program (its PE checksum is not set, so damage cannot be told)";
    else
        problem = "not a whole program (its PE checksum does not match its bytes: it is damaged)";
    return false;
}
