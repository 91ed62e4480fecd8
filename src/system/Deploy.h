#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "system/SevenZip.h"
#include "system/SharedRingConfig.h"
#include "system/WorkingFolderClaim.h"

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

// One deployment of the tools, from start-up to the close: what DeployTools did and what
// RemoveTools needs to undo it. The front end owns it from its start and hands it to both; any
// thread may remove it (the close, the end of the session or of the console, the last chance
// of an error nobody handled), and the first one does, under its lock. Made empty: nothing is
// in place, and removing it does nothing. Never moved: other threads hold it by reference.
class Deployment {
 public:
  Deployment() = default;
  Deployment(const Deployment&) = delete;
  Deployment& operator=(const Deployment&) = delete;

  // The locations it was put in place at.
  const BaseLocations& At() const { return at_; }
  // Whether the tools are in place and not yet removed.
  bool InPlace() const;

 private:
  friend void DeployTools(Deployment&, const BaseLocations&, T7zProgressCallback, unsigned);
  friend void RemoveTools(Deployment&);
  friend std::vector<std::wstring> CloseNotices(Deployment&);
  friend void DeleteWhatCommandsLeft(Deployment&);

  // Recursive: a fault inside the removal comes back, through the last chance, on the same thread.
  mutable std::recursive_mutex guard_;
  bool inPlace_ = false;  // set once DeployTools has done all, under the lock
  bool gone_ = false;     // the removal deleted the working folder: nothing names the tools
  BaseLocations at_;
  // Taken on the working folder in TEMP as ring's file names it, as the users list does.
  std::optional<WorkingFolderClaim> claim_;
  RingConfigShare ring_;  // the claimed TEMP, the folders made for ring, the refusal, the notices
};

// Puts the tools in place into `deployment`, one that is not in place: claims the working
// folder (EInUseError when an instance in another logon session uses it), refuses one that is
// a link or not this user's (WorkingFolderRefusal, touching nothing), as it does a ring
// configuration it may not have; makes the working folder anew (MakeFreshWorkingFolder),
// writes 7z.dll into it, extracts the tools
// archive straight from the program's image on `workers` workers (reporting through
// `progress` on this thread), deletes the library, and installs the shared ring configuration
// file. No "tools" file is left in TEMP. Raises on any failure, after undoing what it did as
// the close does; what that undoing must tell stays for CloseNotices. Until it returns, the
// tools are not in place: RemoveTools from another thread does nothing, and the next start
// recovers what a kill meanwhile leaves.
void DeployTools(Deployment& deployment, const BaseLocations& at, T7zProgressCallback progress,
                 unsigned workers = MachineWorkers());

// The close clean-up, once, whoever gets there first, on any thread: restores the ring
// configuration file (or leaves it to the instances still running), deletes the working folder
// with all it holds and gives up the claim. Raises nothing. While the ring configuration file
// may still name the tools, they stay; the user is told so by CloseNotices. The commands that
// still run are the caller's to end first (EndCommands).
void RemoveTools(Deployment& deployment);

// Deletes the working folder again, once RemoveTools deleted it while commands it had to end
// still ran there (the end of the session); never while the configuration may name the tools.
void DeleteWhatCommandsLeft(Deployment& deployment);

// What the user must be told since the last call, after a clean-up or a failed start (a file
// of ring's set aside, a close that could not finish): each a box of its own, or a line on
// standard error.
std::vector<std::wstring> CloseNotices(Deployment& deployment);

}  // namespace orv
