#pragma once
#include <windows.h>

#include <string>

namespace orv {

// This user's SID in its text form; empty when the process token cannot be read.
const std::wstring& CurrentUserSid();

bool IsCurrentUser(PSID owner);

// This user, SYSTEM, Administrators or TrustedInstaller: the owners whose files and folders may
// be believed.
bool TrustedOwner(PSID owner);

// Whether the owner of a file or folder, or of a kernel object, passes `test` (IsCurrentUser,
// TrustedOwner); false when it cannot be read.
bool FileOwnerIs(const std::wstring& path, bool (*test)(PSID owner));
bool ObjectOwnerIs(HANDLE object, bool (*test)(PSID owner));

// Our objects carry this user as owner and a protected DACL, which inherits nothing from the
// folder: full control for this user, SYSTEM and Administrators, and what `everyone` says for
// everyone else.
class OurSecurity {
 public:
  // `everyone`: the access everyone else gets, as an SDDL right; nullptr for none at all.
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
