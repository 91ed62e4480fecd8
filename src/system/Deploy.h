#pragma once
#include <string>
#include <vector>

#include "system/SevenZip.h"

namespace orv {

// The base locations, taken once at start-up, each a full path ending with "\". A relative or
// unset variable is taken from the current directory then ("\" alone: the root of its
// drive), and set to that full path for the rest of the run.
struct BaseLocations {
  std::wstring tempFolder;      // %TEMP%
  std::wstring allUsersFolder;  // %ALLUSERSPROFILE%
};
BaseLocations TakeBaseLocations();

// One extraction worker per core of this machine, within the cap.
unsigned MachineWorkers();

// Puts the tools in place: claims the working folder (EInUseError when an instance in another
// logon session uses it), refuses one that is a link or not this user's (WorkingFolderRefusal,
// touching nothing), empties what a run that never closed left there, makes it ours alone, writes 7z.dll into
// it, extracts the tools archive straight from the program's image on `workers` workers
// (reporting through `progress` on this thread), deletes the library, and installs the shared
// ring configuration file. No "tools" file is left in TEMP. Raises on any failure, after
// undoing what it did as the close does.
void DeployTools(const BaseLocations& at, T7zProgressCallback progress, unsigned workers = MachineWorkers());

// The close clean-up: restores the ring configuration file (or leaves it to the instances
// still running), deletes the working folder with all it holds and gives up the claim. Raises
// nothing. While the ring configuration file may still name the tools, they stay; the user is
// told so by CloseNotices.
void RemoveTools(const BaseLocations& at);

// What the user must be told after a clean-up or a failed start (a file of ring's set aside, a
// close that could not finish): each a box of its own, or a line on standard error.
std::vector<std::wstring> CloseNotices();

}  // namespace orv
