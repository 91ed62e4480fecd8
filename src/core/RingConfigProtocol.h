#pragma once
// What a start or a close does with ring's machine-wide configuration file, its backup and
// the list of instances that installed it. The Win32 side reads the states, asks Decide and
// carries out the answer; nothing here touches a file.
//
// States read under the machine lock:
//   config, backup   Absent | Unknown (cannot be read) | Blank (empty or zero bytes, as a
//                    power cut leaves an unflushed file) | Ours (this program's shape, from
//                    any build or version) | Foreign (the user's, or another program's)
//   configOwner      Trusted (this user, SYSTEM, Administrators, TrustedInstaller) | OtherUser
//   backupMatch      against the backup the users list records, taken when a start moved the
//                    file aside or first found it there: Unrecorded (no record: an earlier
//                    version's list, or none) | Same (the very file: same file ID and owner) |
//                    Changed (another file, another owner, or one where none was recorded)
//   named            for an Ours config: whose working folder it names (This, SameUser live,
//                    OtherUser live, or None: the template, a killed run, another build)
//   sameUserLive     another instance of this Windows user holds its claim (any logon session)
//   otherUserLive    an instance of another user holds a claim, or a claim cannot be opened
//   list             Absent | Believed (owned by a trusted owner) | NotBelieved (another user's)
//   foldersOtherUser 1C or 1C\1CE is owned by another user
//   untrusted        1C, 1C\1CE or one of the files there is a reparse point
//   elevated         this process has the Administrators group enabled
//   lockTimedOut     the machine lock was not had in time
//
// Another user's leftovers: their users list, or a config of our shape they own (what a killed
// instance of theirs left). Only they, or an administrator, may put it right.
//
// Start (in this order; the first that holds decides):
//   lockTimedOut                      refuse (LockTimeout), touch nothing
//   untrusted                         refuse (Untrusted), touch nothing
//   otherUserLive, or named OtherUser refuse (OtherUser), touch nothing
//   another user's leftovers          refuse (Leftovers), touch nothing; elevated: go on as a
//                                     start of their owner would
//   foldersOtherUser, no leftovers    refuse (Untrusted), touch nothing
//   list Believed, backup recorded,   config set aside (a stranger's, never the backup),
//   config another user's             write ours; a Changed backup set aside, a Same one kept
//   config Unknown, backup present    refuse (Unsettled): neither can be told apart
//   backup Unknown, config Foreign    refuse (Unsettled): the move would replace it
//   backup Changed                    set aside (renamed, never deleted); then as if absent
//   config Foreign                    config -> backup (it supersedes an older one), write ours
//   config Unknown, no backup         config -> backup (kept whatever it is), write ours
//   config Blank, no backup           config -> backup (maybe the user's empty file), write ours
//   config Blank, backup present      the zeros are ours: write ours, backup untouched
//   config Ours or Absent             write ours; a backup of our shape is deleted, any other kept
//   every start that goes on          list: this instance added, dead and unbelieved entries dropped
//
// Close (this instance leaves the list in every case but the first row's):
//   lockTimedOut or untrusted         leave everything for the next close
//   an instance of this user lives    config Ours naming this one or none, Absent or Blank:
//                                     written for that one; one another user owns: set aside
//                                     and written for that one; anything else kept; backup
//                                     untouched
//   otherUserLive                     leave config and backup to that instance
//   last, config Unknown              leave config and backup for the next start or close
//   last, backup Unknown              leave config and backup for the next start or close
//   last, backup Changed              set aside: never moved over config
//   last, config another user owns    set aside; the user's backup moved back
//   last, config Foreign              it supersedes the backup: backup deleted
//   last, config Ours/Blank/Absent    the user's backup (Foreign or Blank) moved back over
//                                     config; backup Ours or none: config and backup deleted
//   last, whatever else               list deleted; folders start-up made are removed when empty
#include <optional>
#include <string>
#include <string_view>

namespace orv {

enum class ConfigFile { Absent, Unknown, Blank, Ours, Foreign };
enum class NamedInstance { None, This, SameUser, OtherUser };
enum class UsersList { Absent, Believed, NotBelieved };
enum class ConfigOwner { Trusted, OtherUser };
enum class BackupMatch { Unrecorded, Same, Changed };

struct ConfigStates {
  ConfigFile config = ConfigFile::Absent;
  ConfigOwner configOwner = ConfigOwner::Trusted;
  NamedInstance named = NamedInstance::None;  // only for config Ours
  ConfigFile backup = ConfigFile::Absent;
  BackupMatch backupMatch = BackupMatch::Unrecorded;
  UsersList list = UsersList::Absent;
  bool sameUserLive = false;
  bool otherUserLive = false;
  bool foldersOtherUser = false;
  bool untrusted = false;
  bool elevated = false;
  bool lockTimedOut = false;
};

enum class ConfigEvent { Start, Close };

enum class Refusal { None, LockTimeout, Untrusted, OtherUser, Leftovers, Unsettled };
enum class ConfigStep { Keep, WriteOurs, WriteForOther, Delete, MoveToBackup, RestoreBackup };
enum class BackupStep { Keep, Delete, SetAside };
enum class ListStep { Keep, AddThis, RemoveThis, Delete };

struct ConfigDecision {
  Refusal refusal = Refusal::None;  // a start that does not go on touches nothing
  ConfigStep config = ConfigStep::Keep;
  BackupStep backup = BackupStep::Keep;  // applied before the config step
  bool setConfigAside = false;           // renamed aside before the config step, at either event
  ListStep list = ListStep::Keep;
  bool removeMadeFolders = false;

  bool operator==(const ConfigDecision&) const = default;
};

ConfigDecision Decide(ConfigEvent event, const ConfigStates& states);

// A file's bytes that say nothing: none at all, or only zero bytes.
bool IsBlankFile(std::string_view bytes);

}  // namespace orv
