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

// Puts the tools in place: writes 7z.dll and the tools archive, extracts the archive into
// the working folder (reporting through `progress`), deletes it, and installs the ring
// configuration file after setting aside an earlier one. Raises on any failure.
void DeployTools(const BaseLocations& at, T7zProgressCallback progress);

// The close clean-up: restores or deletes the ring configuration file, deletes the library
// file written at start-up and the working folder with all it holds. Reports nothing.
void RemoveTools(const BaseLocations& at);

}  // namespace orv
