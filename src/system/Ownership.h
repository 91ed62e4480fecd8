#pragma once
#include <windows.h>

#include <string>

namespace orv {

// This user's SID in its text form; empty when the process token cannot be read.
const std::wstring& CurrentUserSid();

bool IsCurrentUser(PSID owner);

// This user, SYSTEM or Administrators: the owners whose files and folders may be believed.
bool TrustedOwner(PSID owner);

// Whether the owner of a file or folder, or of a kernel object, passes `test` (IsCurrentUser,
// TrustedOwner); false when it cannot be read.
bool FileOwnerIs(const std::wstring& path, bool (*test)(PSID owner));
bool ObjectOwnerIs(HANDLE object, bool (*test)(PSID owner));

// Our objects carry this user as owner; everyone may open them to see that, and delete our
// files, so that a second user can replace what a killed instance of the first one left.
class OurSecurity {
 public:
  // `everyone`: the access everyone else gets, as an SDDL right.
  explicit OurSecurity(const wchar_t* everyone);
  ~OurSecurity() { LocalFree(descriptor_); }
  OurSecurity(const OurSecurity&) = delete;
  OurSecurity& operator=(const OurSecurity&) = delete;
  // Nothing (the default security) when the descriptor could not be made.
  SECURITY_ATTRIBUTES* Attributes() { return descriptor_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace orv
