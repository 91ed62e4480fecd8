/*
 * Answers who owns a file, folder or kernel object, and builds the security descriptors that new
 * objects get. Each owner query reads a descriptor from the system, then tests the owner SID
 * inside it while that descriptor is still alive. Tests compare against this user's SID, read once
 * from the process token and cached. The same cached SID goes into the SDDL text from which
 * OurSecurity makes its descriptor; a failure there is kept and raised only when the attributes or
 * the DACL are asked for.
 */
#include "system/Ownership.h"

#include <aclapi.h>
#include <sddl.h>  // needs windows.h first

#include <vector>

#include "core/Error.h"
#include "system/Handle.h"
#include "system/Win32Error.h"

namespace orv {
namespace {

// `buffer` holds a TOKEN_USER followed by the SID its pointer refers to, so Sid() points into the
// buffer. A copy of this struct would still point into the first one's memory.
struct CurrentUser {
  CurrentUser() {
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
      const Handle owned(token);
      DWORD size = 0;
      // With no buffer this call only reports the size needed; the second one fills it.
      GetTokenInformation(token, TokenUser, nullptr, 0, &size);
      buffer.resize(size);
      if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) buffer.clear();
    }
    LocalMemory<wchar_t*> text;
    if (Sid() && ConvertSidToStringSidW(Sid(), text.Put())) sidText = text.Get();
  }
  PSID Sid() const {
    return buffer.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
  }
  std::vector<unsigned char> buffer;
  std::wstring sidText;
};

// Built at the first call and kept for the life of the process, a failed read included.
const CurrentUser& ThisUser() {
  static const CurrentUser user;
  return user;
}

// `read`: the result of the call that gave `owner`, which lies in the descriptor it gave.
bool Passes(DWORD read, PSID owner, bool (*test)(PSID owner)) { return read == ERROR_SUCCESS && test(owner); }

// NT SERVICE\TrustedInstaller, which owns the system's own files; no well-known SID names it.
bool IsTrustedInstaller(PSID owner) {
  // The bytes are copied out because the parsed SID is freed when the lambda ends. If parsing
  // fails the vector stays empty and no owner matches.
  static const std::vector<unsigned char> sid = [] {
    std::vector<unsigned char> bytes;
    LocalMemory<PSID> parsed;
    if (ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
                               parsed.Put()))
      bytes.assign(static_cast<unsigned char*>(parsed.Get()),
                   static_cast<unsigned char*>(parsed.Get()) + GetLengthSid(parsed.Get()));
    return bytes;
  }();
  return !sid.empty() && EqualSid(owner, const_cast<unsigned char*>(sid.data()));
}

}  // namespace

const std::wstring& CurrentUserSid() { return ThisUser().sidText; }

// A user SID that could not be read matches nobody, not everybody.
bool IsCurrentUser(PSID owner) { return owner && ThisUser().Sid() && EqualSid(owner, ThisUser().Sid()); }

bool TrustedOwner(PSID owner) {
  return IsCurrentUser(owner) ||
         (owner && (IsWellKnownSid(owner, WinLocalSystemSid) ||
                    IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsTrustedInstaller(owner)));
}

bool FileOwnerIs(const std::wstring& path, bool (*test)(PSID owner)) {
  PSID owner = nullptr;
  LocalMemory<PSECURITY_DESCRIPTOR> descriptor;
  const DWORD read = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                           nullptr, nullptr, nullptr, descriptor.Put());
  // The owner may be null even after a successful read, so every `test` must accept null.
  return Passes(read, owner, test);
}

// The handle must carry READ_CONTROL, or the read fails and the answer is false.
bool ObjectOwnerIs(HANDLE object, bool (*test)(PSID owner)) {
  PSID owner = nullptr;
  LocalMemory<PSECURITY_DESCRIPTOR> descriptor;
  const DWORD read = GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                     nullptr, nullptr, descriptor.Put());
  return Passes(read, owner, test);
}

std::optional<FileOwner> OwnerOfObject(HANDLE object, SE_OBJECT_TYPE type) {
  PSID owner = nullptr;
  LocalMemory<PSECURITY_DESCRIPTOR> descriptor;
  if (GetSecurityInfo(object, type, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      descriptor.Put()) != ERROR_SUCCESS)
    return std::nullopt;
  LocalMemory<wchar_t*> text;
  if (!owner || !ConvertSidToStringSidW(owner, text.Put())) return std::nullopt;
  return FileOwner{text.Get(), TrustedOwner(owner)};
}

std::optional<FileOwner> OwnerOfFile(const std::wstring& path) {
  // Full sharing lets this open succeed beside other programs' handles. Backup semantics are
  // needed to open a folder, and the reparse flag makes the answer that of a link itself, not of
  // its target.
  const Handle file(
      CreateFileW(path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return std::nullopt;
  return OwnerOfObject(file.Get());
}

std::wstring AccountName(const std::wstring& sid) {
  LocalMemory<PSID> binary;
  if (!ConvertStringSidToSidW(sid.c_str(), binary.Put())) return sid;
  wchar_t name[256], domain[256];
  DWORD nameSize = 256, domainSize = 256;
  SID_NAME_USE use;
  // A lookup that fails, a name too long for the buffers included, gives back the SID text. An
  // account without a domain, such as S-1-1-0, gives its bare name.
  if (!LookupAccountSidW(nullptr, binary.Get(), name, &nameSize, domain, &domainSize, &use)) return sid;
  return domain[0] ? std::wstring(domain) + L"\\" + name : std::wstring(name);
}

bool ProcessIsElevated() {
  unsigned char sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof sid;
  BOOL member = FALSE;
  // Membership counts only when the group is enabled: in the filtered token of an administrator
  // who is not elevated it is there for denial only, and the result is false.
  return CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size) &&
         CheckTokenMembership(nullptr, sid, &member) && member;
}

OurSecurity::OurSecurity(const wchar_t* access, const wchar_t* others, const wchar_t* inheritance) {
  const std::wstring& me = CurrentUserSid();
  if (me.empty()) {
    error_ = ERROR_NO_TOKEN;
    return;
  }
  const std::wstring flags = inheritance;
  // For access FR, others WD and no flags the text is
  // O:<me>D:P(A;;FA;;;<me>)(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;WD). P is what keeps the parent's
  // entries out.
  std::wstring sddl = L"O:" + me + L"D:P(A;" + flags + L";FA;;;" + me + L")(A;" + flags + L";FA;;;SY)(A;" +
                      flags + L";FA;;;BA)";
  if (access) sddl += L"(A;" + flags + L";" + std::wstring(access) + L";;;" + others + L")";
  if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, descriptor_.Put(),
                                                           nullptr))
    attributes_ = {sizeof attributes_, descriptor_.Get(), FALSE};
  else
    error_ = GetLastError();
}

// The pointer lies in this object, so the object must outlive the call that uses it.
SECURITY_ATTRIBUTES* OurSecurity::Attributes() {
  if (!descriptor_)
    throw Exception(L"Не удалось составить дескриптор безопасности для файлов программы: " +
                    SystemErrorMessage(error_));
  return &attributes_;
}

// The DACL lies inside the descriptor and is not to be freed by the caller.
PACL OurSecurity::Dacl() {
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(Attributes()->lpSecurityDescriptor, &present, &dacl, &defaulted);
  return dacl;
}

std::wstring OurSecurity::Sddl() const {
  LocalMemory<wchar_t*> text;
  if (!descriptor_ || !ConvertSecurityDescriptorToStringSecurityDescriptorW(
                          descriptor_.Get(), SDDL_REVISION_1,
                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, text.Put(), nullptr))
    return {};
  return text.Get();
}

OurSecurity RingFileSecurity() { return OurSecurity(L"FR"); }

OurSecurity RingFolderSecurity() { return OurSecurity(L"0x1200a9", L"BU", L"OICI"); }

// With null access no entry for others is written, so WD here has no effect.
OurSecurity WorkingFolderSecurity() { return OurSecurity(nullptr, L"WD", L"OICI"); }

}  // namespace orv
