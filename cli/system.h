// The command-line tool's operating-system touches: descriptors and paths, the terminal, and the
// conversion of a passphrase into the bytes Hushpad hashes. Implemented in posix/ and win32/.
#pragma once

#include <cstdint>
#include <string>

#include "plaintext.h"

// Puts the standard streams into the state the tool needs: binary on Windows, so that neither
// CR LF nor a Ctrl+Z is touched on the way in or out; natively a closed pipe on standard output
// becomes a failed write instead of a silent death by SIGPIPE.
void preparestreams();

// Descriptor I/O through the C runtime (read/write natively, _read/_write on Windows), so that
// --passphrase-fd, -i and -o all work on the same kind of descriptor. Opened descriptors are in
// binary mode. -1 when the file cannot be opened.
int openinput(const std::string& path);
// Creates or truncates path for writing.
int openoutput(const std::string& path);
// False when the close reports an error: a write the system deferred (a network file system, a
// full quota) may only fail here, and the data is then not in the file.
bool closedescriptor(int fd);
// True when fd is an ordinary file (not a device, pipe or console), which a failed write may
// safely delete.
bool regularfile(int fd);
// Everything up to the end of the stream, appended to out; false on a read error.
bool readall(int fd, Plaintext& out);
// All n bytes, retrying short writes; false on a write error. On Windows a descriptor that is
// the console gets the bytes, UTF-8, as the characters they encode.
bool writeall(int fd, const unsigned char* data, uint32_t n);

// One byte from fd: 1 when read, 0 at the end of the stream, -1 on an error.
int readbyte(int fd, unsigned char& c);

enum class LineRead { line, end, failed };
// One line from fd, read a byte at a time so that nothing behind the line is consumed (the next
// question reads the next line). line receives the bytes without the LF or CR LF that end it.
// end: the stream ended before a single byte.
LineRead readline(int fd, Plaintext& line);

enum class TerminalRead { ok, noterminal, failed };
// Shows prompt on the controlling terminal (the console on Windows) and reads one line with echo
// off; line receives it as UTF-8, without its line break. Echo is restored before returning,
// also when the process is interrupted while it waits. noterminal: there is no terminal to ask.
TerminalRead askterminal(const char* prompt, Plaintext& line);

enum class Conversion { ok, notutf8, unrepresentable, nocodepage };
// The UTF-8 text as the bytes of Windows code page codepage, followed by one zero byte: the form
// in which Hushpad's passphrase dialog hands a typed passphrase to the key derivation. A character
// the code page has no exact byte sequence for (best-fit replacements count as missing) and the
// NUL character are unrepresentable; out is then left empty.
Conversion tocodepage(const Plaintext& utf8, unsigned codepage, Plaintext& out);

// True when something exists under path.
bool pathexists(const std::string& path);
// The folder holding the running tool, with its trailing separator.
std::string programfolder();
// The folder part of path up to and including its last separator ('/' natively; '\\', '/' or a
// drive's ':' on Windows, where a trail byte 0x5C of a DBCS character is no separator); empty
// when it has none.
std::string folderpart(const std::string& path);
// Gives to the permission bits of from, plus write permission for its owner (natively; nothing on
// Windows, where a carrier must not inherit a read-only attribute either): a save writes the
// note into to after this, and a carrier that cannot be written could not be saved again. When
// from is empty, to becomes executable as a fresh program copy would be.
void copypermissions(const std::string& from, const std::string& to);
