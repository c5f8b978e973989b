// The tool's words for what the container's carrier road finds in a file, and the program part
// of a file a new carrier is made from.
#pragma once

#include <cstdint>
#include <string>

#include "carrier.h"
#include "sealednote.h"

// Why readcarrier found path's note damaged (info.state damaged), in a few words for the user;
// note is the one readcarrier parsed into.
std::string damagetext(const CarrierInfo& info, const SealedNote& note);

// The bare program inside path and its length: the part before the trailer of a carrier, the
// whole file otherwise. False (with a reason) for a file that cannot be read, is not a regular
// file, or whose end header is damaged, so that no one copies a program of unknown length.
// Anything but a regular file is refused before the container opens it, which would wait on a
// FIFO.
bool programpart(const std::string& path, uint32_t& length, std::string& problem);

// Whether the program in the first length bytes of path may go in front of a note: anything that
// is a PE image must be whole (programfacts: nothing cut short, its PE checksum set and matching).
// False with the reason, "not a whole program (...)", otherwise. Bytes that are no PE image at
// all are left to the caller's other checks.
bool wholeprogram(const std::string& path, uint32_t length, std::string& problem);
