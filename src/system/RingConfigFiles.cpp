/*
 * Works out the state of ring's shared file, its backup, the users list and their folders, and
 * writes the shared file and the list back whole. A caller takes MachineLock first and hands it to
 * ReadUnder, which gathers everything through ReadMachine: links, owners, file kinds, then which
 * listed instances still hold their working folder. WriteUsers and WriteConfigFor take no lock and
 * do not check for one, so the caller must still hold it when it acts on what was read. What
 * WriteUsers puts down is what ReadUsers parses at a later start, so the two must change together.
 */
#include "system/RingConfigFiles.h"

#include <sddl.h>  // needs windows.h first

#include <algorithm>

#include "core/Paths.h"
#include "core/RingConfig.h"
#include "core/Text.h"
#include "system/Attributes.h"
#include "system/Encoding.h"
#include "system/LocalMemory.h"
#include "system/Resources.h"
#include "system/WorkingFolderClaim.h"
#include "system/WriteBeside.h"

namespace orv::ringconfig {

// A wait of 0 still makes one attempt: the mutex is opened and tested once. Callers must ask
// Owned() afterwards, as running out of time raises nothing.
MachineLock::MachineLock(DWORD wait) {
  const ULONGLONG deadline = GetTickCount64() + wait;
  for (;;) {
    Open();
    const ULONGLONG now = GetTickCount64();
    // The comparison comes first because the subtraction is unsigned: past the deadline it would
    // wrap to a huge wait.
    const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    if (mutex_) {
      const DWORD waited = WaitForSingleObject(mutex_.Get(), left);
      // An abandoned mutex is owned just like a signalled one, so the destructor has to release it
      // too.
      owned_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
      return;
    }
    if (left == 0) return;
    // With 2500 ms left and no mutex to be had, it sleeps about 1000, 1000 and 500 ms, then tries
    // a last time with nothing left.
    Sleep(std::min<DWORD>(left, 1000));
  }
}

void MachineLock::Open() {
  LocalMemory<PSECURITY_DESCRIPTOR> everyone;
  // Grants Everyone just the right to wait and to release, the same two that OpenMutexW asks for
  // below. If the conversion fails, the mutex gets the default security.
  ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;0x100001;;;WD)", SDDL_REVISION_1,
                                                       everyone.Put(), nullptr);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, everyone.Get(), FALSE};
  mutex_ = Handle(CreateMutexW(everyone ? &attributes : nullptr, FALSE, L"Global\\Orvandel.RingConfig"));
  // CreateMutexW asks for full access to a mutex that exists already, which this security denies
  // to other users; opening it with the two granted rights still works.
  if (!mutex_)
    mutex_ = Handle(OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, L"Global\\Orvandel.RingConfig"));
}

namespace {

// A path cannot contain < or >, so these marks are not mistaken for the temporary folder of an
// instance.
constexpr std::wstring_view kMadeLine = L"<made>", kBackupLine = L"<backup>", kRingLine = L"<ring>";
constexpr std::wstring_view kNoBackup = L"none";

struct FileRead {
  bool present = false, readable = false;
  std::string bytes;
  std::wstring identity;  // file ID and owner, which tell one file from another; empty: unknown
  std::optional<FileOwner> owner;
};

// Opened without following a link, and shared with everyone: reading disturbs no one.
FileRead ReadBytes(const std::wstring& path) {
  FileRead read;
  const Handle file(CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    // Any other error, such as a sharing violation or a denied access, means something is there;
    // taking it for absent would let it be treated as a free place.
    read.present = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    if (read.present) read.owner = OwnerOfFile(path);  // held unshared, or a folder: its owner still tells
    return read;
  }
  read.present = true;
  read.owner = OwnerOfObject(file.Get());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.Get(), &info)) return read;
  // Without an owner the identity stays empty, and the backup then counts as unrecorded. Volume
  // 1A2B3C4D with index 5 and 10 (hex) gives "1A2B3C4D-0000000500000010", a space and the owner's
  // SID.
  if (read.owner) {
    wchar_t id[32];
    wsprintfW(id, L"%08X-%08X%08X", static_cast<unsigned>(info.dwVolumeSerialNumber),
              static_cast<unsigned>(info.nFileIndexHigh), static_cast<unsigned>(info.nFileIndexLow));
    read.identity = std::wstring(id) + L" " + read.owner->sid;
  }
  // A link, or a file of 1 MiB or more, stays unreadable but keeps its owner and identity. An
  // empty file is readable without a read; a read shorter than the size is not.
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && info.nFileSizeHigh == 0 &&
      info.nFileSizeLow < (1u << 20)) {
    read.bytes.resize(info.nFileSizeLow);
    DWORD got = 0;
    read.readable =
        read.bytes.empty() || (ReadFile(file.Get(), read.bytes.data(), info.nFileSizeLow, &got, nullptr) &&
                               got == info.nFileSizeLow);
  }
  return read;
}

// An absent file counts as Trusted, for there is nobody to distrust; a file whose owner cannot be
// learned counts as another user's.
ConfigOwner OwnerOf(const SeenFile& seen) {
  return seen.kind == ConfigFile::Absent || (seen.owner && seen.owner->trusted) ? ConfigOwner::Trusted
                                                                                : ConfigOwner::OtherUser;
}

// Written beside, flushed and renamed over the file: a kill or a power cut leaves the old
// content or the whole new one. Ours alone, whatever the folder gives.
void ReplaceWhole(const std::wstring& path, const std::string& bytes) {
  OurSecurity security = RingFileSecurity();
  WriteFileBeside(path, bytes, security.Attributes());
}

Users ReadUsers(const ConfigFiles& files) {
  Users users;
  const FileRead read = ReadBytes(files.users);
  if (!read.present) return users;
  users.owner = read.owner;
  // Only another user's list is not believed: one of ours that cannot be read is replaced.
  users.state = !read.owner || read.owner->trusted ? UsersList::Believed : UsersList::NotBelieved;
  // An unreadable list keeps its state and owner but yields no instances.
  if (!read.readable) return users;
  // Order matters: a ring line belongs to the instance line before it. "<made>2", "<backup>none",
  // "C:\T\" and "<ring>a" give made 2, backup "none" and one entry with ring "a". A count that is
  // no number reads as 0.
  for (const std::wstring& line : SplitLines(DecodeTextFile(read.bytes))) {
    if (line.starts_with(kMadeLine))
      users.made = std::clamp(_wtoi(line.c_str() + kMadeLine.size()), 0, 64);
    else if (line.starts_with(kBackupLine))
      users.backup = line.substr(kBackupLine.size());
    else if (line.starts_with(kRingLine) && !users.entries.empty())
      users.entries.back().ring = line.substr(kRingLine.size());
    else if (!line.empty())
      users.entries.push_back({line, L""});
  }
  return users;
}

// The file an instance wrote: its own, as listed, when it is of our shape and names it;
// otherwise completed from this build's template.
std::wstring RingConfigFor(const Listed& entry, const std::wstring& stored) {
  std::vector<std::wstring> lines;
  // The <= keeps an empty last line: "a", tab gives "a" and "". When no tab is left, from ends one
  // past the size and the loop stops.
  for (size_t from = 0; !entry.ring.empty() && from <= entry.ring.size();) {
    const size_t tab = std::min(entry.ring.find(L'\t', from), entry.ring.size());
    lines.push_back(entry.ring.substr(from, tab - from));
    from = tab + 1;
  }
  const std::wstring listed = JoinLines(lines);
  const auto own = lines.empty() ? std::nullopt : ReadOwnRingConfig(listed, stored);
  return own && own->tempFolder == entry.temp ? listed : CompleteRingConfig(stored, entry.temp);
}

// Recorded "none" and still no backup is Same; recorded "none" with a file there now is Changed.
// An unreadable backup is Unrecorded even if its identity is known.
BackupMatch MatchOf(const SeenFile& backup, const std::optional<std::wstring>& recorded) {
  const auto now = BackupIdentity(backup);
  if (!recorded || !now || backup.kind == ConfigFile::Unknown) return BackupMatch::Unrecorded;
  return *now == *recorded ? BackupMatch::Same : BackupMatch::Changed;
}

MachineFiles ReadMachine(const ConfigFiles& files, const std::wstring& stored, const std::wstring& self) {
  MachineFiles m;
  // Links are looked for before anything is read, since a path through one leads elsewhere. The
  // first found is reported and all other states stay at their defaults.
  for (const std::wstring* path : {&files.parent, &files.folder, &files.config, &files.backup, &files.users})
    if (m.untrustedPath.empty() && IsLink(*path)) m.untrustedPath = *path;
  m.states.untrusted = !m.untrustedPath.empty();
  if (m.states.untrusted) return m;
  std::optional<FileOwner> folderOwner;
  for (const std::wstring* path : {&files.parent, &files.folder}) {
    if (!Exists(*path)) continue;
    const auto owner = OwnerOfFile(*path);
    if (owner && owner->trusted) continue;
    // The path and owner kept are those of the outermost folder in doubt; an owner that cannot be
    // learned is in doubt too.
    if (!m.states.foldersOtherUser) m.untrustedPath = *path, folderOwner = owner;
    m.states.foldersOtherUser = true;
  }
  m.states.elevated = ProcessIsElevated();

  m.config = Classify(files.config, stored);
  m.states.config = m.config.kind;
  m.states.configOwner = OwnerOf(m.config);
  m.backup = Classify(files.backup, stored);
  m.states.backup = m.backup.kind;
  const Users listed = ReadUsers(files);
  m.states.list = listed.state;
  // An elevated start recovers another user's leftovers as a start of theirs would.
  const bool believed =
      listed.state == UsersList::Believed || (listed.state == UsersList::NotBelieved && m.states.elevated);
  m.users.made = believed ? listed.made : 0;
  m.users.backup = believed ? listed.backup : std::nullopt;
  m.states.backupMatch = MatchOf(m.backup, m.users.backup);
  // Entries whose claim nobody holds drop out here, so writing m.users back also clears the list
  // of instances that are gone. Another user's live instance counts even when the list is not
  // believed.
  for (const Listed& entry : listed.entries) {
    if (entry.temp == self) continue;
    const ClaimHolder holder = HolderOfClaim(DeployWorkingFolder(entry.temp));
    if (holder == ClaimHolder::OtherUser) m.states.otherUserLive = true;
    if (holder == ClaimHolder::ThisUser && believed) m.sameUser.push_back(entry);
  }
  m.users.entries = m.sameUser;
  m.states.sameUserLive = !m.sameUser.empty();
  // A name in the file proves nothing about a running instance, so its claim is asked for; this
  // instance needs no asking.
  if (m.config.names) {
    const ClaimHolder holder =
        *m.config.names == self ? ClaimHolder::ThisUser : HolderOfClaim(DeployWorkingFolder(*m.config.names));
    m.states.named = *m.config.names == self            ? NamedInstance::This
                     : holder == ClaimHolder::ThisUser  ? NamedInstance::SameUser
                     : holder == ClaimHolder::OtherUser ? NamedInstance::OtherUser
                                                        : NamedInstance::None;
  }
  // The list's owner goes first, then the file's, then the folder's. With none of them othersOwner
  // holds the "not known" text rather than an empty one, so the states must tell whether it
  // applies.
  const auto& leftoverOwner = listed.state == UsersList::NotBelieved           ? listed.owner
                              : m.states.configOwner == ConfigOwner::OtherUser ? m.config.owner
                                                                               : folderOwner;
  m.othersOwner = NameOfOwner(leftoverOwner);
  return m;
}

}  // namespace

SeenFile Classify(const std::wstring& path, const std::wstring& stored) {
  const FileRead read = ReadBytes(path);
  if (!read.present) return {};
  SeenFile seen{ConfigFile::Unknown, std::nullopt, read.identity, read.owner, L""};
  if (!read.readable) return seen;
  // Foreign holds unless the content proves blank or ours.
  seen.kind = ConfigFile::Foreign;
  if (IsBlankFile(read.bytes)) {
    seen.kind = ConfigFile::Blank;
  } else if (const auto own = ReadOwnRingConfig(DecodeTextFile(read.bytes), stored)) {
    seen.kind = ConfigFile::Ours;
    seen.names = own->tempFolder;
    seen.text = DecodeTextFile(read.bytes);
  }
  return seen;
}

std::wstring NameOfOwner(const std::optional<FileOwner>& owner) {
  return owner ? AccountName(owner->sid) : std::wstring(L"(не удалось узнать)");
}

// Decoded the same way as the files on disk, so that ReadOwnRingConfig compares like with like.
std::wstring StoredTemplate() { return DecodeTextFile(ResourceData(L"CFG")); }

void WriteUsers(const ConfigFiles& files, const Users& users) {
  std::vector<std::wstring> lines{std::wstring(kMadeLine) + std::to_wstring(users.made)};
  if (users.backup) lines.push_back(std::wstring(kBackupLine) + *users.backup);
  for (const Listed& entry : users.entries) {
    lines.push_back(entry.temp);
    if (!entry.ring.empty()) lines.push_back(std::wstring(kRingLine) + entry.ring);
  }
  const std::wstring text = JoinLines(lines);
  // FF FE marks UTF-16 little-endian, the form wchar_t has in memory on Windows, so the text is
  // appended byte for byte.
  std::string bytes = "\xFF\xFE";
  bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
  ReplaceWhole(files.users, bytes);
}

// The list is read line by line, so a file kept with its line breaks would come back as several
// instances. Lines "a" and "b" become "a", tab, "b", which RingConfigFor splits again.
std::wstring TabJoined(const std::wstring& text) {
  std::wstring joined;
  for (const std::wstring& line : SplitLines(text)) joined += (joined.empty() ? L"" : L"\t") + line;
  return joined;
}

void WriteConfigFor(const ConfigFiles& files, const std::wstring& stored, const Listed& entry) {
  ReplaceWhole(files.config, EncodeTextFile(RingConfigFor(entry, stored)));
}

std::optional<std::wstring> BackupIdentity(const SeenFile& backup) {
  if (backup.kind == ConfigFile::Absent) return std::wstring(kNoBackup);
  if (backup.identity.empty()) return std::nullopt;
  return backup.identity;
}

// Without the lock no file is read, as another instance may be between two writes. lockTimedOut
// must be checked first: the other fields then hold only defaults.
MachineFiles ReadUnder(const MachineLock& lock, const ConfigFiles& files, const std::wstring& stored,
                       const std::wstring& self) {
  MachineFiles m;
  m.states.lockTimedOut = !lock.Owned();
  if (lock.Owned()) m = ReadMachine(files, stored, self);
  return m;
}

}  // namespace orv::ringconfig
