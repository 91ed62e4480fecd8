#include "RingConfigProtocol.h"

#include <algorithm>

namespace orv {
namespace {

bool Present(ConfigFile file) { return file != ConfigFile::Absent; }

ConfigDecision Refuse(Refusal why) {
  ConfigDecision decision;
  decision.refusal = why;
  return decision;
}

ConfigDecision Start(const ConfigStates& s) {
  if (s.lockTimedOut) return Refuse(Refusal::LockTimeout);
  if (s.untrusted) return Refuse(Refusal::Untrusted);
  if (s.otherUserLive || s.named == NamedInstance::OtherUser) return Refuse(Refusal::OtherUser);
  if (s.config == ConfigFile::Unknown && Present(s.backup)) return Refuse(Refusal::Unsettled);
  if (s.config == ConfigFile::Foreign && s.backup == ConfigFile::Unknown) return Refuse(Refusal::Unsettled);

  ConfigDecision decision;
  decision.list = ListStep::AddThis;
  decision.config = ConfigStep::WriteOurs;
  switch (s.config) {
    case ConfigFile::Foreign:
    case ConfigFile::Unknown:
      decision.config = ConfigStep::MoveToBackup;
      break;
    case ConfigFile::Blank:
      if (!Present(s.backup)) decision.config = ConfigStep::MoveToBackup;
      break;
    case ConfigFile::Ours:
    case ConfigFile::Absent:
      if (s.backup == ConfigFile::Ours) decision.backup = BackupStep::Delete;
      break;
  }
  return decision;
}

ConfigDecision LastClose(const ConfigStates& s) {
  ConfigDecision decision;
  decision.list = ListStep::Delete;
  if (s.config == ConfigFile::Unknown || s.backup == ConfigFile::Unknown) {
    decision.list = ListStep::RemoveThis;
    return decision;
  }
  decision.removeMadeFolders = true;
  if (s.config == ConfigFile::Foreign) {
    if (Present(s.backup)) decision.backup = BackupStep::Delete;
    return decision;
  }
  if (s.backup == ConfigFile::Foreign || s.backup == ConfigFile::Blank) {
    decision.config = ConfigStep::RestoreBackup;
  } else {
    if (s.backup == ConfigFile::Ours) decision.backup = BackupStep::Delete;
    if (Present(s.config)) decision.config = ConfigStep::Delete;
  }
  return decision;
}

ConfigDecision Close(const ConfigStates& s) {
  if (s.lockTimedOut || s.untrusted) return {};
  if (s.sameUserLive) {
    ConfigDecision decision;
    decision.list = ListStep::RemoveThis;
    const bool namesNoLiveOne = s.config == ConfigFile::Ours && s.named != NamedInstance::SameUser &&
                                s.named != NamedInstance::OtherUser;
    if (namesNoLiveOne || s.config == ConfigFile::Absent || s.config == ConfigFile::Blank)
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
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

}  // namespace orv
