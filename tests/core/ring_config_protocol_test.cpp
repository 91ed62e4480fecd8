// What a start and a close do with the shared configuration, its backup and the users list,
// state by state. Rows for what Wine cannot show (other users, owners, links) are here only.
#include <gtest/gtest.h>

#include "core/RingConfigProtocol.h"

using namespace orv;

namespace {

using F = ConfigFile;
using N = NamedInstance;
using C = ConfigStep;
using B = BackupStep;
using L = ListStep;

ConfigStates States(F config, F backup, N named = N::None) {
  ConfigStates s;
  s.config = config;
  s.backup = backup;
  s.named = named;
  return s;
}

ConfigStates With(ConfigStates s, void (*change)(ConfigStates&)) {
  change(s);
  return s;
}

ConfigDecision Goes(C config, B backup, L list, bool removeFolders = false) {
  return ConfigDecision{Refusal::None, config, backup, list, removeFolders};
}
ConfigDecision Refused(Refusal why) { return ConfigDecision{why}; }
const ConfigDecision kLeaveAll{};

struct Row {
  const char* label;
  ConfigEvent event;
  ConfigStates states;
  ConfigDecision expected;
};

const char* Name(Refusal r) {
  const char* names[] = {"none", "lock time-out", "untrusted", "other user", "unsettled"};
  return names[static_cast<int>(r)];
}

void Check(const Row& row) {
  SCOPED_TRACE(row.label);
  const ConfigDecision got = Decide(row.event, row.states);
  EXPECT_EQ(Name(got.refusal), std::string(Name(row.expected.refusal)));
  EXPECT_EQ(static_cast<int>(got.config), static_cast<int>(row.expected.config)) << "config step";
  EXPECT_EQ(static_cast<int>(got.backup), static_cast<int>(row.expected.backup)) << "backup step";
  EXPECT_EQ(static_cast<int>(got.list), static_cast<int>(row.expected.list)) << "list step";
  EXPECT_EQ(got.removeMadeFolders, row.expected.removeMadeFolders) << "folders start-up made";
}

constexpr auto Start = ConfigEvent::Start;
constexpr auto Close = ConfigEvent::Close;

}  // namespace

TEST(RingConfigProtocol, AStartNeverLosesTheUsersFile) {
  const Row rows[] = {
      {"nothing there", Start, States(F::Absent, F::Absent), Goes(C::WriteOurs, B::Keep, L::AddThis)},
      {"the user's file", Start, States(F::Foreign, F::Absent), Goes(C::MoveToBackup, B::Keep, L::AddThis)},
      {"the user's file supersedes an older backup", Start, States(F::Foreign, F::Foreign),
       Goes(C::MoveToBackup, B::Keep, L::AddThis)},
      {"another build's leftover over the user's backup", Start, States(F::Ours, F::Foreign),
       Goes(C::WriteOurs, B::Keep, L::AddThis)},
      {"this build's file naming another TEMP, no instance there", Start,
       States(F::Ours, F::Foreign, N::None), Goes(C::WriteOurs, B::Keep, L::AddThis)},
      {"an earlier version's template left by a kill", Start, States(F::Ours, F::Absent),
       Goes(C::WriteOurs, B::Keep, L::AddThis)},
      {"a foreign .bak of our shape is no backup", Start, States(F::Ours, F::Ours),
       Goes(C::WriteOurs, B::Delete, L::AddThis)},
      {"a .bak of our shape and no file", Start, States(F::Absent, F::Ours),
       Goes(C::WriteOurs, B::Delete, L::AddThis)},
      {"zeros or empty over the user's backup: a power cut after the rewrite", Start,
       States(F::Blank, F::Foreign), Goes(C::WriteOurs, B::Keep, L::AddThis)},
      {"empty with no backup may be the user's", Start, States(F::Blank, F::Absent),
       Goes(C::MoveToBackup, B::Keep, L::AddThis)},
      {"unreadable with a backup: unsettled", Start, States(F::Unknown, F::Foreign),
       Refused(Refusal::Unsettled)},
      {"unreadable with no backup is kept as the backup", Start, States(F::Unknown, F::Absent),
       Goes(C::MoveToBackup, B::Keep, L::AddThis)},
      {"the user's file over an unreadable backup: unsettled", Start, States(F::Foreign, F::Unknown),
       Refused(Refusal::Unsettled)},
      {"ours over an unreadable backup: the backup is not touched", Start, States(F::Ours, F::Unknown),
       Goes(C::WriteOurs, B::Keep, L::AddThis)},
  };
  for (const Row& row : rows) Check(row);
}

TEST(RingConfigProtocol, AStartEndsBeforeChangingAnythingForAnotherUserALinkOrALockTimeOut) {
  const ConfigStates usersFile = States(F::Foreign, F::Absent);
  const Row rows[] = {
      {"another user's live instance", Start,
       With(usersFile, [](ConfigStates& s) { s.otherUserLive = true; }), Refused(Refusal::OtherUser)},
      {"a claim that cannot be opened counts as another user's", Start,
       With(States(F::Ours, F::Foreign), [](ConfigStates& s) { s.otherUserLive = true; }),
       Refused(Refusal::OtherUser)},
      {"the file names another user's live instance", Start, States(F::Ours, F::Foreign, N::OtherUser),
       Refused(Refusal::OtherUser)},
      {"another user's list with no live instance is replaced", Start,
       With(States(F::Ours, F::Foreign), [](ConfigStates& s) { s.list = UsersList::NotBelieved; }),
       Goes(C::WriteOurs, B::Keep, L::AddThis)},
      {"a link or a foreign owner on the way", Start,
       With(usersFile, [](ConfigStates& s) { s.untrusted = true; }), Refused(Refusal::Untrusted)},
      {"the lock was not had in time", Start, With(usersFile, [](ConfigStates& s) { s.lockTimedOut = true; }),
       Refused(Refusal::LockTimeout)},
      {"a time-out is told before anything else", Start,
       With(usersFile, [](ConfigStates& s) { s.lockTimedOut = s.untrusted = s.otherUserLive = true; }),
       Refused(Refusal::LockTimeout)},
  };
  for (const Row& row : rows) Check(row);
}

TEST(RingConfigProtocol, TheLastCloseRestoresAndWhatCannotBeToldApartIsLeft) {
  const Row rows[] = {
      {"ours over the user's backup", Close, States(F::Ours, F::Foreign, N::This),
       Goes(C::RestoreBackup, B::Keep, L::Delete, true)},
      {"ours and no backup", Close, States(F::Ours, F::Absent, N::This),
       Goes(C::Delete, B::Keep, L::Delete, true)},
      {"ours and a backup of our shape", Close, States(F::Ours, F::Ours, N::This),
       Goes(C::Delete, B::Delete, L::Delete, true)},
      {"another build's file put meanwhile is ours", Close, States(F::Ours, F::Foreign, N::None),
       Goes(C::RestoreBackup, B::Keep, L::Delete, true)},
      {"zeros over the user's backup", Close, States(F::Blank, F::Foreign),
       Goes(C::RestoreBackup, B::Keep, L::Delete, true)},
      {"a file put there meanwhile supersedes the backup", Close, States(F::Foreign, F::Foreign),
       Goes(C::Keep, B::Delete, L::Delete, true)},
      {"the file deleted meanwhile", Close, States(F::Absent, F::Foreign),
       Goes(C::RestoreBackup, B::Keep, L::Delete, true)},
      {"unreadable at the close: left for the next", Close, States(F::Unknown, F::Foreign),
       Goes(C::Keep, B::Keep, L::RemoveThis)},
      {"an unreadable backup is left", Close, States(F::Ours, F::Unknown, N::This),
       Goes(C::Keep, B::Keep, L::RemoveThis)},
      {"a lock time-out leaves the file for the next close", Close,
       With(States(F::Ours, F::Foreign, N::This), [](ConfigStates& s) { s.lockTimedOut = true; }), kLeaveAll},
      {"a link appeared since the start", Close,
       With(States(F::Ours, F::Foreign, N::This), [](ConfigStates& s) { s.untrusted = true; }), kLeaveAll},
      {"another user's instance lives: its own close settles it", Close,
       With(States(F::Ours, F::Foreign, N::This), [](ConfigStates& s) { s.otherUserLive = true; }),
       Goes(C::Keep, B::Keep, L::RemoveThis)},
  };
  for (const Row& row : rows) Check(row);
}

// Two instances of one user, A and B, in each order: upper case starts, lower case closes.
// Each row is one step, with the states that step finds.
TEST(RingConfigProtocol, TwoInstancesOfOneUserShareTheFileInEveryOrder) {
  auto live = [](ConfigStates s) {
    s.sameUserLive = true;
    s.list = UsersList::Believed;
    return s;
  };
  const Row rows[] = {
      {"AB: B starts over A's file", Start, live(States(F::Ours, F::Foreign, N::SameUser)),
       Goes(C::WriteOurs, B::Keep, L::AddThis)},
      {"ABab: A closes, the file names B", Close, live(States(F::Ours, F::Foreign, N::SameUser)),
       Goes(C::Keep, B::Keep, L::RemoveThis)},
      {"ABba: B closes, the file names B: written for A", Close, live(States(F::Ours, F::Foreign, N::This)),
       Goes(C::WriteForOther, B::Keep, L::RemoveThis)},
      {"ABab then b: B is last", Close, States(F::Ours, F::Foreign, N::This),
       Goes(C::RestoreBackup, B::Keep, L::Delete, true)},
      {"ABba then a: A is last, the file names A", Close, States(F::Ours, F::Foreign, N::This),
       Goes(C::RestoreBackup, B::Keep, L::Delete, true)},
      {"a close beside a live one finds the file deleted", Close, live(States(F::Absent, F::Foreign)),
       Goes(C::WriteForOther, B::Keep, L::RemoveThis)},
      {"a close beside a live one finds the user's new file", Close, live(States(F::Foreign, F::Foreign)),
       Goes(C::Keep, B::Keep, L::RemoveThis)},
      {"a close beside a live one finds it unreadable", Close, live(States(F::Unknown, F::Foreign)),
       Goes(C::Keep, B::Keep, L::RemoveThis)},
      {"AaBb: each alone: B starts after A closed", Start, States(F::Foreign, F::Absent),
       Goes(C::MoveToBackup, B::Keep, L::AddThis)},
  };
  for (const Row& row : rows) Check(row);
}

TEST(RingConfigProtocol, OnlyNoBytesOrZeroBytesAreBlank) {
  struct Case {
    const char* label;
    std::string bytes;
    bool blank;
  } cases[] = {
      {"empty", "", true},
      {"zeros", std::string(130, '\0'), true},
      {"one byte among zeros", std::string(10, '\0') + "x" + std::string(10, '\0'), false},
      {"a line break", "\r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(IsBlankFile(c.bytes), c.blank);
  }
}
