// The tool's commands. Each reports its failures on standard error and returns the exit code.
#pragma once

#include "options.h"

int runinfo(const Options& options);
// Wrong passphrase: "invalid passphrase", exit 2, and no output (no file is created).
int runread(const Options& options);
// Seals the text into the carrier through a verified temporary copy beside it; on any failure
// the carrier is as it was.
int runwrite(const Options& options);
int runpasswd(const Options& options);
int runstrip(const Options& options);
// Moves the note of a carrier, its trailer byte for byte, onto another bare Hushpad program
// through a verified temporary copy beside it; asks for no passphrase and deciphers nothing. On
// any failure, a program that is not Hushpad's included, the carrier is as it was.
int runupgrade(const Options& options);
