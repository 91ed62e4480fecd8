// What a start and a close do with the shared configuration, its backup and the users list,
// state by state. Rows for what Wine cannot show (other users, owners, links, elevation) are
// here only. Rows whose states are the same carry all the cases they stand for in one label.
#include <gtest/gtest.h>

#include "core/RingConfigProtocol.h"

using namespace orv;

namespace {

using F = ConfigFile;
using N = NamedInstance;
using C = ConfigStep;
using B = BackupStep;
using L = ListStep;
using M = BackupMatch;

// A backup is the very one the list records unless a row says otherwise.
ConfigStates States(F config, F backup, N named = N::None, M match = M::Same) {
  // Owner, list, live instances, lock and elevation stay at their defaults here; the helpers below
  // change them one by one, so a row shows just what sets its case apart.
  ConfigStates s;
  s.config = config;
  s.backup = backup;
  s.named = named;
  s.backupMatch = match;
  return s;
}

// Beside a live instance of this user, listed in a list of ours.
ConfigStates Live(ConfigStates s) {
  // The two are set together because a live instance of this user has its entry in the list.
  // Believed sets the list alone, which is the case after a kill.
  s.sameUserLive = true;
  s.list = UsersList::Believed;
  return s;
}

// A list of ours, left by a run killed before its close.
ConfigStates Believed(ConfigStates s) {
  s.list = UsersList::Believed;
  return s;
}

ConfigStates OwnedByOther(ConfigStates s) {
  // Touches the owner of the configuration and not the list or the folders, so it can be wrapped
  // in Believed or Live to put a stranger's file beside a list that is believed.
  s.configOwner = ConfigOwner::OtherUser;
  return s;
}

// The state comes in by value, so a base shared by several rows is not altered by one of them. The
// change is a plain function pointer, which a lambda converts to only if it captures nothing.
ConfigStates With(ConfigStates s, void (*change)(ConfigStates&)) {
  change(s);
  return s;
}

// The refusal and setConfigAside are left at their defaults. removeFolders is false unless given,
// so a row that expects the folders to go has to say so.
ConfigDecision Goes(C config, B backup, L list, bool removeFolders = false) {
  return {.config = config, .backup = backup, .list = list, .removeMadeFolders = removeFolders};
}
// The same with the config renamed aside first.
ConfigDecision AsideThen(C config, B backup, L list, bool removeFolders = false) {
  return {.config = config,
          .backup = backup,
          .setConfigAside = true,
          .list = list,
          .removeMadeFolders = removeFolders};
}
// The steps keep their defaults, and Check compares them too: a refusal that also ordered some
// other step would fail its row.
ConfigDecision Refused(Refusal why) { return ConfigDecision{why}; }
// Expected of a close that may not touch anything. It differs from Goes with Keep, Keep and
// RemoveThis, where the close still takes its own entry off the list.
const ConfigDecision kLeaveAll{};

// Decide is given just the event and the states, so a row needs no files, second process or other
// account to stand for its case.
struct Row {
  const char* label;
  ConfigEvent event;
  ConfigStates states;
  ConfigDecision expected;
};

// The enumerator's value is the index, so the names must follow the order of Refusal. A new
// enumerator needs its name here, or the index would go past the end.
const char* Name(Refusal r) {
  const char* names[] = {"none", "lock time-out", "untrusted", "other user", "leftovers", "unsettled"};
  return names[static_cast<int>(r)];
}

// Fields are compared one by one, without stopping at the first difference, so a failed row shows
// which steps differ. The enums are cast to int so that a failure prints plain numbers. One side
// of the refusal check is a std::string, which makes it compare the text and not two pointers.
void Check(const Row& row) {
  SCOPED_TRACE(row.label);
  const ConfigDecision got = Decide(row.event, row.states);
  EXPECT_EQ(Name(got.refusal), std::string(Name(row.expected.refusal)));
  EXPECT_EQ(static_cast<int>(got.config), static_cast<int>(row.expected.config)) << "config step";
  EXPECT_EQ(static_cast<int>(got.backup), static_cast<int>(row.expected.backup)) << "backup step";
  EXPECT_EQ(got.setConfigAside, row.expected.setConfigAside) << "config set aside";
  EXPECT_EQ(static_cast<int>(got.list), static_cast<int>(row.expected.list)) << "list step";
  EXPECT_EQ(got.removeMadeFolders, row.expected.removeMadeFolders) << "folders start-up made";
}

constexpr auto Start = ConfigEvent::Start;
constexpr auto Close = ConfigEvent::Close;

}  // namespace

// What decides is whether the file in place may be the user's. A Foreign file is moved to the
// backup, even over an older one, since it is the newer of the two. A file of our shape is
// overwritten and never moved: with Ours over Foreign, a move would put our file over the only
// copy of the user's, so the row expects WriteOurs and Keep. A backup of our shape is deleted, as
// restoring it later would leave our own file behind.
TEST(RingConfigProtocol, AStartNeverLosesTheUsersFile) {
  // Blank and Unknown depend on the backup. Blank over a Foreign backup is overwritten, but Blank
  // with no backup may be the user's and is moved. Unknown with no backup is moved too, while
  // Unknown over Foreign is refused, since moving it could destroy the user's backup and
  // overwriting it could destroy the user's file. Foreign over Unknown is refused for the same
  // reason; Ours over Unknown goes on, because writing ours leaves the backup alone.
  const Row rows[] = {
      {"nothing there", Start, States(F::Absent, F::Absent), Goes(C::WriteOurs, B::Keep, L::AddThis)},
      {"the user's file", Start, States(F::Foreign, F::Absent), Goes(C::MoveToBackup, B::Keep, L::AddThis)},
      {"the user's file supersedes an older backup", Start, States(F::Foreign, F::Foreign),
       Goes(C::MoveToBackup, B::Keep, L::AddThis)},
      {"another build's leftover, or this build's file naming another TEMP with no instance there, "
       "over the user's backup",
       Start, States(F::Ours, F::Foreign), Goes(C::WriteOurs, B::Keep, L::AddThis)},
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
  // Without a change this state is an ordinary start that gives MoveToBackup and AddThis, as in
  // the test above. The refusal in a row built on it therefore comes from the flag that row sets.
  const ConfigStates usersFile = States(F::Foreign, F::Absent);
  // The rows also fix which reason is told when several apply. A lock time-out wins over a link
  // and a live instance of another user, because states read without the lock can't be relied on.
  // A link wins over the recovery an elevated start would otherwise make. A file that names
  // another user's live instance is enough for OtherUser, even with otherUserLive not set.
  const Row rows[] = {
      {"another user's live instance", Start,
       With(usersFile, [](ConfigStates& s) { s.otherUserLive = true; }), Refused(Refusal::OtherUser)},
      {"a claim that cannot be opened counts as another user's", Start,
       With(States(F::Ours, F::Foreign), [](ConfigStates& s) { s.otherUserLive = true; }),
       Refused(Refusal::OtherUser)},
      {"the file names another user's live instance", Start, States(F::Ours, F::Foreign, N::OtherUser),
       Refused(Refusal::OtherUser)},
      {"a link on the way", Start, With(usersFile, [](ConfigStates& s) { s.untrusted = true; }),
       Refused(Refusal::Untrusted)},
      {"1C or 1C\\1CE owned by another user, with nothing of theirs in it", Start,
       With(usersFile, [](ConfigStates& s) { s.foldersOtherUser = true; }), Refused(Refusal::Untrusted)},
      {"a link is told before an elevated start's recovery", Start,
       With(States(F::Ours, F::Foreign),
            [](ConfigStates& s) { s.configOwner = ConfigOwner::OtherUser, s.elevated = s.untrusted = true; }),
       Refused(Refusal::Untrusted)},
      {"the lock was not had in time", Start, With(usersFile, [](ConfigStates& s) { s.lockTimedOut = true; }),
       Refused(Refusal::LockTimeout)},
      {"a time-out is told before anything else", Start,
       With(usersFile, [](ConfigStates& s) { s.lockTimedOut = s.untrusted = s.otherUserLive = true; }),
       Refused(Refusal::LockTimeout)},
  };
  for (const Row& row : rows) Check(row);
}

// With nobody else live, a close puts back what the start found. Ours, Blank or Absent over a
// Foreign backup gives RestoreBackup; Ours with no backup, or with one of our shape, gives Delete.
// A Foreign file found now was put there during the run, so it stays and the older backup is
// deleted. An empty backup is restored like any other, since the user's file may have been empty.
TEST(RingConfigProtocol, TheLastCloseRestoresAndWhatCannotBeToldApartIsLeft) {
  // Deleting the list goes together with removing the folders made, and both wait until the files
  // are settled. Where a file is unreadable or another user's instance lives, the close just takes
  // itself off the list, so a later one can finish the work. A lock time-out or a link, which
  // refuses a start, gives a close the decision that changes nothing.
  const Row rows[] = {
      {"ours over the user's backup", Close, States(F::Ours, F::Foreign, N::This),
       Goes(C::RestoreBackup, B::Keep, L::Delete, true)},
      {"ours and no backup", Close, States(F::Ours, F::Absent, N::This),
       Goes(C::Delete, B::Keep, L::Delete, true)},
      {"ours and a backup of our shape", Close, States(F::Ours, F::Ours, N::This),
       Goes(C::Delete, B::Delete, L::Delete, true)},
      {"ours over the user's empty backup", Close, States(F::Ours, F::Blank, N::This),
       Goes(C::RestoreBackup, B::Keep, L::Delete, true)},
      {"neither file there: the list goes, and the folders made", Close, States(F::Absent, F::Absent),
       Goes(C::Keep, B::Keep, L::Delete, true)},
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

// Two checks guard the run. A backup that no longer matches the recorded one (Changed) is set
// aside and not restored, so Ours over it ends in Delete. A configuration with an untrusted owner
// is set aside at the close, and the rest is decided as if no file were there: over a Foreign
// backup it is RestoreBackup, with no backup Keep, beside a live instance WriteForOther. Unknown
// is the exception at a close: it is left where it is.
TEST(RingConfigProtocol, OnlyATrustedHandChangesTheConfigurationDuringARun) {
  // At a start the owner counts only against a believed list and a backup that is not Unrecorded;
  // otherwise a Foreign file is moved to the backup whoever owns it. With Changed the doubtful
  // backup has to go aside before the move, which would otherwise overwrite it. That also settles
  // Unknown over Foreign: refused when the backup is the recorded one, it becomes MoveToBackup
  // with SetAside when it is not. Unrecorded is treated as Same, so lists that hold no backup
  // record keep working.
  const Row rows[] = {
      {"the user's file at the start goes to the backup whatever its owner", Start,
       OwnedByOther(States(F::Foreign, F::Absent)), Goes(C::MoveToBackup, B::Keep, L::AddThis)},
      {"backup planted during the run, or the user's replaced by another file or owner", Close,
       States(F::Ours, F::Foreign, N::This, M::Changed), Goes(C::Delete, B::SetAside, L::Delete, true)},
      {"backup planted during the run, the file deleted meanwhile", Close,
       States(F::Absent, F::Foreign, N::None, M::Changed), Goes(C::Keep, B::SetAside, L::Delete, true)},
      {"an empty backup planted during the run", Close, States(F::Ours, F::Blank, N::This, M::Changed),
       Goes(C::Delete, B::SetAside, L::Delete, true)},
      {"a backup of our shape planted during the run", Close, States(F::Ours, F::Ours, N::This, M::Changed),
       Goes(C::Delete, B::SetAside, L::Delete, true)},
      {"an earlier version's list records no backup: taken for the user's, as before", Close,
       States(F::Ours, F::Foreign, N::This, M::Unrecorded), Goes(C::RestoreBackup, B::Keep, L::Delete, true)},
      {"configuration swapped by an untrusted owner", Close, OwnedByOther(States(F::Foreign, F::Foreign)),
       AsideThen(C::RestoreBackup, B::Keep, L::Delete, true)},
      {"swapped by an untrusted owner where there was no file", Close,
       OwnedByOther(States(F::Foreign, F::Absent)), AsideThen(C::Keep, B::Keep, L::Delete, true)},
      {"swapped by an untrusted owner for a file of our shape", Close,
       OwnedByOther(States(F::Ours, F::Foreign, N::None)),
       AsideThen(C::RestoreBackup, B::Keep, L::Delete, true)},
      {"swapped by an untrusted owner for zeros, over a backup of our shape", Close,
       OwnedByOther(States(F::Blank, F::Ours)), AsideThen(C::Keep, B::Delete, L::Delete, true)},
      {"swapped by an untrusted owner, and a backup planted", Close,
       OwnedByOther(States(F::Foreign, F::Foreign, N::None, M::Changed)),
       AsideThen(C::Keep, B::SetAside, L::Delete, true)},
      {"swapped by Administrators (or this user, SYSTEM, TrustedInstaller): it supersedes", Close,
       States(F::Foreign, F::Foreign), Goes(C::Keep, B::Delete, L::Delete, true)},
      {"swapped by Administrators, and a backup planted: set aside, not deleted", Close,
       States(F::Foreign, F::Foreign, N::None, M::Changed), Goes(C::Keep, B::SetAside, L::Delete, true)},
      {"swapped by an untrusted owner beside a live instance: written for that one", Close,
       Live(OwnedByOther(States(F::Foreign, F::Foreign))),
       AsideThen(C::WriteForOther, B::Keep, L::RemoveThis)},
      {"an unreadable file another user owns is left, whoever owns it", Close,
       OwnedByOther(States(F::Unknown, F::Foreign)), Goes(C::Keep, B::Keep, L::RemoveThis)},
      {"a start finds a backup that is not the one recorded: set aside, the user's file moved", Start,
       States(F::Foreign, F::Foreign, N::None, M::Changed), Goes(C::MoveToBackup, B::SetAside, L::AddThis)},
      {"a start finds a backup that is not the one recorded over ours", Start,
       States(F::Ours, F::Foreign, N::None, M::Changed), Goes(C::WriteOurs, B::SetAside, L::AddThis)},
      {"a stranger's file over the backup a killed run recorded: aside, never moved over it", Start,
       Believed(OwnedByOther(States(F::Foreign, F::Foreign))), AsideThen(C::WriteOurs, B::Keep, L::AddThis)},
      {"the same unreadable: aside all the same", Start,
       Believed(OwnedByOther(States(F::Unknown, F::Foreign))), AsideThen(C::WriteOurs, B::Keep, L::AddThis)},
      {"a stranger's file over a backup no longer the recorded one: both aside, neither the backup", Start,
       Believed(OwnedByOther(States(F::Foreign, F::Foreign, N::None, M::Changed))),
       AsideThen(C::WriteOurs, B::SetAside, L::AddThis)},
      {"an earlier version's list records no backup: as before", Start,
       Believed(OwnedByOther(States(F::Foreign, F::Foreign, N::None, M::Unrecorded))),
       Goes(C::MoveToBackup, B::Keep, L::AddThis)},
      {"a trusted owner's file over the recorded backup supersedes it", Start,
       Believed(States(F::Foreign, F::Foreign)), Goes(C::MoveToBackup, B::Keep, L::AddThis)},
      {"unreadable over a backup that is not the recorded one: no longer unsettled", Start,
       States(F::Unknown, F::Foreign, N::None, M::Changed), Goes(C::MoveToBackup, B::SetAside, L::AddThis)},
  };
  for (const Row& row : rows) Check(row);
}

// A list that is not believed, or a file of our shape owned by another user, is enough for
// Leftovers on a plain start. Elevation lifts that refusal and no other: a live instance of the
// other user still gives OtherUser, and folders of theirs with nothing of ours in them still give
// Untrusted.
TEST(RingConfigProtocol, AnotherUsersLeftoversAreLeftToThemOrToAnAdministrator) {
  // Sets the three signs of another user at once. The list and the owner also have rows of their
  // own, to show that either is enough by itself.
  auto theirs = [](ConfigStates s) {
    s.list = UsersList::NotBelieved;
    s.configOwner = ConfigOwner::OtherUser;
    s.foldersOtherUser = true;
    return s;
  };
  // Changes one flag, so an elevated row can be read against the plain one: theirs(killed) is
  // refused with Leftovers, elevated(theirs(killed)) goes on.
  auto elevated = [](ConfigStates s) {
    s.elevated = true;
    return s;
  };
  // For its own user this state gives WriteOurs, Keep and AddThis, as the first test shows. The
  // elevated rows expect the same, so the user's backup survives the recovery.
  const ConfigStates killed = States(F::Ours, F::Foreign);  // what a killed instance left
  const Row rows[] = {
      {"another user's leftovers, plain start", Start, theirs(killed), Refused(Refusal::Leftovers)},
      {"another user's list alone", Start,
       With(killed, [](ConfigStates& s) { s.list = UsersList::NotBelieved; }), Refused(Refusal::Leftovers)},
      {"a file of our shape another user owns, alone", Start, OwnedByOther(killed),
       Refused(Refusal::Leftovers)},
      {"the same, elevated: as a start of their owner would", Start, elevated(theirs(killed)),
       Goes(C::WriteOurs, B::Keep, L::AddThis)},
      {"elevated, their leftovers over no backup", Start, elevated(theirs(States(F::Ours, F::Absent))),
       Goes(C::WriteOurs, B::Keep, L::AddThis)},
      {"elevated, but their instance still runs", Start,
       With(elevated(theirs(killed)), [](ConfigStates& s) { s.otherUserLive = true; }),
       Refused(Refusal::OtherUser)},
      {"elevated, and the file names their live instance", Start,
       elevated(theirs(States(F::Ours, F::Foreign, N::OtherUser))), Refused(Refusal::OtherUser)},
      {"elevated, with nothing of theirs: their folders are no leftovers", Start,
       elevated(With(States(F::Foreign, F::Absent), [](ConfigStates& s) { s.foldersOtherUser = true; })),
       Refused(Refusal::Untrusted)},
  };
  for (const Row& row : rows) Check(row);
}

// Two instances of one user, A and B, in each order: upper case starts, lower case closes.
// Each row is one step, with the states that step finds.
TEST(RingConfigProtocol, TwoInstancesOfOneUserShareTheFileInEveryOrder) {
  // While another instance lives, a close never restores, deletes the list or removes folders,
  // since the other still needs them. What it does with the file depends on whom the file names.
  // In ABba the file names B when B closes, so it is written again for A; in ABab it names B when
  // A closes, so it stays. The user's new file is kept, and unlike at a last close its older
  // backup is kept too.
  const Row rows[] = {
      {"AB: B starts over A's file", Start, Live(States(F::Ours, F::Foreign, N::SameUser)),
       Goes(C::WriteOurs, B::Keep, L::AddThis)},
      {"ABab: A closes, the file names B", Close, Live(States(F::Ours, F::Foreign, N::SameUser)),
       Goes(C::Keep, B::Keep, L::RemoveThis)},
      {"ABba: B closes, the file names B: written for A", Close, Live(States(F::Ours, F::Foreign, N::This)),
       Goes(C::WriteForOther, B::Keep, L::RemoveThis)},
      {"ABab then b: B is last; ABba then a: A is last, the file names A", Close,
       States(F::Ours, F::Foreign, N::This), Goes(C::RestoreBackup, B::Keep, L::Delete, true)},
      {"a close beside a live one finds the file deleted", Close, Live(States(F::Absent, F::Foreign)),
       Goes(C::WriteForOther, B::Keep, L::RemoveThis)},
      {"a close beside a live one finds the user's new file", Close, Live(States(F::Foreign, F::Foreign)),
       Goes(C::Keep, B::Keep, L::RemoveThis)},
      {"a close beside a live one finds it unreadable", Close, Live(States(F::Unknown, F::Foreign)),
       Goes(C::Keep, B::Keep, L::RemoveThis)},
      {"AaBb: each alone: B starts after A closed", Start, States(F::Foreign, F::Absent),
       Goes(C::MoveToBackup, B::Keep, L::AddThis)},
  };
  // Nothing is carried from row to row. A row must therefore state by itself what the earlier
  // steps of its order left behind.
  for (const Row& row : rows) Check(row);
}

// One byte other than zero makes a file not blank, even a lone line break. The rule has to be this
// narrow because a blank file over a Foreign backup is overwritten at a start.
TEST(RingConfigProtocol, OnlyNoBytesOrZeroBytesAreBlank) {
  struct Case {
    const char* label;
    // A std::string with a given length keeps its zero bytes; built from a literal it would end at
    // the first one.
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
