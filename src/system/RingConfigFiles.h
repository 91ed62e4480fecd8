#pragma once
// The files of ring's shared configuration as this machine has them, read and classified under
// the machine lock, and the files of ours written there; for SharedRingConfig.cpp only.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "core/RingConfigProtocol.h"
#include "system/Handle.h"
#include "system/Ownership.h"

namespace orv::ringconfig {

// Held for the few file operations of an install or a restore. Everyone may wait on it; an
// instance killed while holding it abandons it, and the next one goes on. Never gone on without.
// A name that cannot be had is tried again until the wait is over.
class MachineLock {
 public:
  explicit MachineLock(DWORD wait);
  ~MachineLock() {
    if (owned_) ReleaseMutex(mutex_.Get());
  }
  MachineLock(const MachineLock&) = delete;
  MachineLock& operator=(const MachineLock&) = delete;
  bool Owned() const { return owned_; }

 private:
  void Open();
  Handle mutex_;
  bool owned_ = false;
};

struct ConfigFiles {
  explicit ConfigFiles(const std::wstring& allUsersFolder)
      : parent(allUsersFolder + L"1C"),
        folder(parent + L"\\1CE"),
        config(folder + L"\\ring-commands.cfg"),
        backup(config + L".bak"),
        users(config + L".orvandel-users"),
        freshPrefix(config + L".orvandel-new-") {}
  std::wstring parent, folder, config, backup, users;
  std::wstring freshPrefix;  // what earlier versions wrote beside
};

struct SeenFile {
  ConfigFile kind = ConfigFile::Absent;
  std::optional<std::wstring> names;  // the temporary folder an Ours file names
  std::wstring identity;
  std::optional<FileOwner> owner;
  std::wstring text;  // of an Ours file
};

// A file as the machine has it: absent, unreadable, blank, ours (and the folder it names) or
// someone else's, with what tells it from another and its owner.
SeenFile Classify(const std::wstring& path, const std::wstring& stored);

// The account name of a file's owner, for a notice or a refusal.
std::wstring NameOfOwner(const std::optional<FileOwner>& owner);

// This build's template of ring's file.
std::wstring StoredTemplate();

// One instance that installed the file: its temporary folder, and the file it wrote, its lines
// joined by tabs (empty from an earlier version), so that a close of another build writes it
// back as that instance had it.
struct Listed {
  std::wstring temp;
  std::wstring ring;
};

// UTF-16, so that any path comes back as it was; the folders start-up made go first, then the
// backup a start found or made (its identity, or "none"), then the instances.
struct Users {
  UsersList state = UsersList::Absent;
  int made = 0;  // the folders start-up made, counted up from 1CE
  std::optional<std::wstring> backup;
  std::vector<Listed> entries;
  std::optional<FileOwner> owner;
};

void WriteUsers(const ConfigFiles& files, const Users& users);

// An instance's file as the users list keeps it: its lines joined by tabs.
std::wstring TabJoined(const std::wstring& text);

// Writes ring's file for a listed instance: its own as listed, or this build's for its folder.
void WriteConfigFor(const ConfigFiles& files, const std::wstring& stored, const Listed& entry);

struct MachineFiles {
  ConfigStates states;
  Users users;                   // believed entries only, this one left out
  std::vector<Listed> sameUser;  // live instances of this user, the others
  std::wstring untrustedPath;
  std::wstring othersOwner;  // the owner of another user's leftovers
  SeenFile config, backup;
};

// What tells the backup now from the one recorded: its identity, "none" when there is none;
// nothing when it cannot be read.
std::optional<std::wstring> BackupIdentity(const SeenFile& backup);

// The states of the machine's files for this instance (`self`, its temporary folder as the
// file names it); only that the lock was not had when it was not.
MachineFiles ReadUnder(const MachineLock& lock, const ConfigFiles& files, const std::wstring& stored,
                       const std::wstring& self);

}  // namespace orv::ringconfig
