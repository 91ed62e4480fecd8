#pragma once
#include <string>

#include "system/SevenZip.h"

namespace orv {

// The three base locations, taken once at start-up, each ending with "\" (an unset variable
// gives "\" alone).
struct BaseLocations {
  std::wstring currentFolder;   // the process's current directory
  std::wstring tempFolder;      // %TEMP%
  std::wstring allUsersFolder;  // %ALLUSERSPROFILE%
};
BaseLocations TakeBaseLocations();

// One extraction worker per core of this machine, within the cap.
unsigned MachineExtractionWorkers();

// Puts the tools in place: writes 7z.dll, extracts the tools archive straight from the
// program's image into the working folder on `workers` workers (reporting through `progress`
// on this thread), and installs the ring configuration file after setting aside an earlier
// one. No "tools" file is left in TEMP. Raises on any failure.
void DeployTools(const BaseLocations& at, T7zProgressCallback progress, unsigned workers = MachineExtractionWorkers());

// The close clean-up: restores or deletes the ring configuration file, deletes the library
// file written at start-up and the working folder with all it holds. Reports nothing.
void RemoveTools(const BaseLocations& at);

}  // namespace orv
