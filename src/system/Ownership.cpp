#include "system/Ownership.h"

#include <aclapi.h>
#include <sddl.h>  // needs windows.h first

#include <vector>

#include "system/Handle.h"

namespace orv {
namespace {

struct CurrentUser {
  CurrentUser() {
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
      const Handle owned(token);
      DWORD size = 0;
      GetTokenInformation(token, TokenUser, nullptr, 0, &size);
      buffer.resize(size);
      if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) buffer.clear();
    }
    wchar_t* text = nullptr;
    if (Sid() && ConvertSidToStringSidW(Sid(), &text)) {
      sidText = text;
      LocalFree(text);
    }
  }
  PSID Sid() const {
    return buffer.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
  }
  std::vector<unsigned char> buffer;
  std::wstring sidText;
};

const CurrentUser& Me() {
  static const CurrentUser me;
  return me;
}

// `read`: the result of the call that gave `owner` and `descriptor`, which goes here.
bool Passes(DWORD read, PSID owner, PSECURITY_DESCRIPTOR descriptor, bool (*test)(PSID owner)) {
  const bool passes = read == ERROR_SUCCESS && test(owner);
  LocalFree(descriptor);
  return passes;
}

// NT SERVICE\TrustedInstaller, which owns the system's own files; no well-known SID names it.
bool IsTrustedInstaller(PSID owner) {
  static const std::vector<unsigned char> sid = [] {
    std::vector<unsigned char> bytes;
    PSID parsed = nullptr;
    if (ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", &parsed)) {
      bytes.assign(static_cast<unsigned char*>(parsed),
                   static_cast<unsigned char*>(parsed) + GetLengthSid(parsed));
      LocalFree(parsed);
    }
    return bytes;
  }();
  return !sid.empty() && EqualSid(owner, const_cast<unsigned char*>(sid.data()));
}

}  // namespace

const std::wstring& CurrentUserSid() { return Me().sidText; }

bool IsCurrentUser(PSID owner) { return owner && Me().Sid() && EqualSid(owner, Me().Sid()); }

bool TrustedOwner(PSID owner) {
  return IsCurrentUser(owner) ||
         (owner && (IsWellKnownSid(owner, WinLocalSystemSid) ||
                    IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsTrustedInstaller(owner)));
}

bool FileOwnerIs(const std::wstring& path, bool (*test)(PSID owner)) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD read = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                           nullptr, nullptr, nullptr, &descriptor);
  return Passes(read, owner, descriptor, test);
}

bool ObjectOwnerIs(HANDLE object, bool (*test)(PSID owner)) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD read = GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                     nullptr, nullptr, &descriptor);
  return Passes(read, owner, descriptor, test);
}

OurSecurity::OurSecurity(const wchar_t* everyone) {
  const std::wstring& me = CurrentUserSid();
  if (me.empty()) return;
  std::wstring sddl = L"O:" + me + L"D:P(A;;GA;;;" + me + L")(A;;GA;;;SY)(A;;GA;;;BA)";
  if (everyone) sddl += L"(A;;" + std::wstring(everyone) + L";;;WD)";
  if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_,
                                                           nullptr))
    attributes_ = {sizeof attributes_, descriptor_, FALSE};
}

}  // namespace orv
