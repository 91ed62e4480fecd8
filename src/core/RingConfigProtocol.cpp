/*
 * Maps the states read under the machine lock to one decision, without side effects. A start first
 * goes through its refusals, then chooses how to put our config in place without losing the
 * user's. A close depends on who still runs: only the last instance restores or deletes, while
 * earlier ones at most rewrite the config for a remaining instance of the same user. Both treat a
 * backup that differs from the recorded one as not the user's.
 */
#include "RingConfigProtocol.h"

#include <algorithm>

namespace orv {
namespace {

// Unknown and Blank count as present: something is there, even if it says nothing.
bool Present(ConfigFile file) { return file != ConfigFile::Absent; }

ConfigDecision Refuse(Refusal why) {
  ConfigDecision decision;
  decision.refusal = why;
  return decision;
}

bool OthersLeftovers(const ConfigStates& s) {
  return s.list == UsersList::NotBelieved ||
         (s.config == ConfigFile::Ours && s.configOwner == ConfigOwner::OtherUser);
}

// A backup is the user's file unless it is not the one a start recorded.
ConfigFile UsersBackup(const ConfigStates& s) {
  return s.backupMatch == BackupMatch::Changed ? ConfigFile::Absent : s.backup;
}

// Whatever backup is not the user's goes aside, renamed: it is never moved over the config.
BackupStep BackupAside(const ConfigStates& s) {
  return Present(s.backup) && s.backupMatch == BackupMatch::Changed ? BackupStep::SetAside : BackupStep::Keep;
}

// A killed run of ours recorded the backup it left: whatever file no trusted owner wrote over it
// since is a stranger's, and never becomes the backup (the close would make it the user's).
bool StrangersOverRecordedBackup(const ConfigStates& s) {
  return s.list == UsersList::Believed && s.backupMatch != BackupMatch::Unrecorded && Present(s.config) &&
         s.configOwner == ConfigOwner::OtherUser;
}

ConfigDecision Start(const ConfigStates& s) {
  if (s.lockTimedOut) return Refuse(Refusal::LockTimeout);
  if (s.untrusted) return Refuse(Refusal::Untrusted);
  if (s.otherUserLive || s.named == NamedInstance::OtherUser) return Refuse(Refusal::OtherUser);
  const bool leftovers = OthersLeftovers(s);
  if (leftovers && !s.elevated) return Refuse(Refusal::Leftovers);
  // Reached with leftovers only when elevated, and then the folders' owner no longer blocks the
  // start.
  if (s.foldersOtherUser && !leftovers) return Refuse(Refusal::Untrusted);
  // From here a Changed backup reads as Absent, so an Unknown config beside one can still be moved
  // to the backup's place.
  const ConfigFile backup = UsersBackup(s);
  if (StrangersOverRecordedBackup(s)) {
    ConfigDecision decision;
    decision.list = ListStep::AddThis;
    decision.config = ConfigStep::WriteOurs;
    decision.setConfigAside = true;
    decision.backup = BackupAside(s);
    return decision;
  }
  if (s.config == ConfigFile::Unknown && Present(backup)) return Refuse(Refusal::Unsettled);
  if (s.config == ConfigFile::Foreign && backup == ConfigFile::Unknown) return Refuse(Refusal::Unsettled);

  ConfigDecision decision;
  decision.list = ListStep::AddThis;
  decision.config = ConfigStep::WriteOurs;
  decision.backup = BackupAside(s);
  // Unknown arrives here only without a user's backup, so its move replaces nothing. Foreign may
  // replace an older backup.
  switch (s.config) {
    case ConfigFile::Foreign:
    case ConfigFile::Unknown:
      decision.config = ConfigStep::MoveToBackup;
      break;
    case ConfigFile::Blank:
      if (!Present(backup)) decision.config = ConfigStep::MoveToBackup;
      break;
    case ConfigFile::Ours:
    case ConfigFile::Absent:
      // This cannot overwrite SetAside: a backup due for that was already turned into Absent.
      if (backup == ConfigFile::Ours) decision.backup = BackupStep::Delete;
      break;
  }
  return decision;
}

ConfigDecision LastClose(const ConfigStates& s) {
  ConfigDecision decision;
  decision.list = ListStep::Delete;
  // Tests the raw backup state, so an unreadable backup stops the cleanup even when it is Changed.
  // The list is kept, less this instance, because it holds the backup record that a later start or
  // close needs.
  if (s.config == ConfigFile::Unknown || s.backup == ConfigFile::Unknown) {
    decision.list = ListStep::RemoveThis;
    return decision;
  }
  decision.removeMadeFolders = true;
  decision.backup = BackupAside(s);
  const ConfigFile backup = UsersBackup(s);
  const bool usersBackup = backup == ConfigFile::Foreign || backup == ConfigFile::Blank;
  // Setting the file aside frees its place, so without a user's backup the config step stays Keep.
  if (Present(s.config) && s.configOwner == ConfigOwner::OtherUser) {
    decision.setConfigAside = true;
    if (usersBackup) decision.config = ConfigStep::RestoreBackup;
    if (backup == ConfigFile::Ours) decision.backup = BackupStep::Delete;
    return decision;
  }
  if (s.config == ConfigFile::Foreign) {
    if (Present(backup)) decision.backup = BackupStep::Delete;
    return decision;
  }
  if (usersBackup) {
    decision.config = ConfigStep::RestoreBackup;
  } else {
    if (backup == ConfigFile::Ours) decision.backup = BackupStep::Delete;
    if (Present(s.config)) decision.config = ConfigStep::Delete;
  }
  return decision;
}

ConfigDecision Close(const ConfigStates& s) {
  if (s.lockTimedOut || s.untrusted) return {};
  // Comes before the test for other users, so a live instance of this user is served even when
  // both kinds run.
  if (s.sameUserLive) {
    ConfigDecision decision;
    decision.list = ListStep::RemoveThis;
    const bool othersFile =
        Present(s.config) && s.config != ConfigFile::Unknown && s.configOwner == ConfigOwner::OtherUser;
    // This or None: the file names the closing instance or nobody alive. Ours with named This is
    // rewritten for the remaining instance; with named SameUser it is kept.
    const bool namesNoLiveOne = s.config == ConfigFile::Ours && s.named != NamedInstance::SameUser &&
                                s.named != NamedInstance::OtherUser;
    decision.setConfigAside = othersFile;
    if (othersFile || namesNoLiveOne || s.config == ConfigFile::Absent || s.config == ConfigFile::Blank)
      decision.config = ConfigStep::WriteForOther;
    return decision;
  }
  if (s.otherUserLive) {
    ConfigDecision decision;
    decision.list = ListStep::RemoveThis;
    return decision;
  }
  return LastClose(s);
}

}  // namespace

ConfigDecision Decide(ConfigEvent event, const ConfigStates& states) {
  return event == ConfigEvent::Start ? Start(states) : Close(states);
}

bool IsBlankFile(std::string_view bytes) {
  // Also true for no bytes at all, as the test over an empty range holds.
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

}  // namespace orv
