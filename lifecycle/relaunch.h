// The temporary copy and the relaunch protocol: a carrier hands its note over to a bare copy of
// the program in tempdir, and that copy hands back at the end so the carrier erases it.
#pragma once

#include <cstdint>
#include <string>

// The hand-over of a carrier that was started without the edit switch. First the check for a
// window that already edits this carrier: the copy a hand-over starts is recorded in a kernel
// object of the user's session named by the carrier's volume serial number and file index, so
// every spelling of its path (case, short name, relative, a hard link) finds it, and it lives as
// long as that copy does, so a copy that ended or crashed never blocks. When a running copy holds
// it, its window (its main window's last active popup, or its passphrase prompt) is brought to
// the front, a minimised main window restored, and nothing is copied: true. Otherwise copies the
// program part of selfpath (its first programsize bytes, everything before the trailer the caller
// found) to freetempname(tempdir, "Hushpad", "exe") and starts that copy with "-edit:" and
// selfpath in double quotes. True once the copy runs. False after a message of its own:
// "複製檔案錯誤!" when the copy cannot be made (or its name would not fit), "無法啟動暫存檔案!"
// when the copy cannot be started (the copy is then removed).
//
// A record is named by a file's identity, and both change hands: a save gives the carrier a new
// one (recordeditor then follows it), and a file system may give a deleted carrier's identity to
// a new file, or the window may have saved its note as another file. So before it brings a main
// window forward, the start asks it (WM_COPYDATA, editorquery, the carrier's path in UTF-16)
// whether it still edits this carrier; a window that answers no (0) is left alone and this start
// hands over as if there were no record, taking the record over for its own copy. A window that
// does not answer in time, or a prompt before any main window, counts as yes.
bool launchtempcopy(uint32_t programsize);

// The dwData of the question launchtempcopy sends. A main window answers 0 only when
// othercarrier(its note's carrier, the path) says so, else 1.
constexpr unsigned long editorquery = 0x48504544;

// Whether a and b are known to name two different files now: both identities (volume serial
// number and file index) can be read and differ. Every spelling of one path (case, short name,
// relative, a hard link) is the same file; a file whose identity cannot be read is not known to
// be another, so that a window is never doubled for want of an answer.
bool othercarrier(const std::string& a, const std::string& b);

// Makes this process the one the record of carrier names, under carrier's identity as it is
// now, for as long as the process runs or until the next call: a save's replace gives the
// carrier a new identity, and the record must follow it for a later start to find this window.
void recordeditor(const std::string& carrier);

// Starts executable with the command line: executable in double quotes, one blank, arguments
// (passed as they are). Does not wait; no handle is kept. True when the process was created.
bool runprogram(const std::string& executable, const std::string& arguments);

// The switch argument a hand-over or hand-back passes: name (with its colon) and the path in
// double quotes, e.g. quotedswitch("-erase:", path).
std::string quotedswitch(const char* name, const std::string& path);
