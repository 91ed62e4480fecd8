#pragma once
#include <windows.h>

#include <accctrl.h>

#include <optional>
#include <string>

#include "system/LocalMemory.h"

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

// The owner of an open object (opened with READ_CONTROL: a file or folder, or a kernel object),
// or of a file by its path: its SID in text form and whether it is a trusted owner. Nothing
// when it cannot be read.
struct FileOwner {
  std::wstring sid;
  bool trusted = false;
};
std::optional<FileOwner> OwnerOfObject(HANDLE object, SE_OBJECT_TYPE type = SE_FILE_OBJECT);
std::optional<FileOwner> OwnerOfFile(const std::wstring& path);

// "DOMAIN\name" for a SID in text form; the text itself when the account has no name here.
std::wstring AccountName(const std::wstring& sid);

// Whether this process has the Administrators group enabled (elevated, or UAC off).
bool ProcessIsElevated();

// Our objects carry this user as owner and a protected DACL, which inherits nothing from the
// folder: full control for this user, SYSTEM and Administrators, and what `everyone` says for
// everyone else.
class OurSecurity {
 public:
  // `everyone`: the access everyone else gets, as an SDDL right; nullptr for none at all.
  explicit OurSecurity(const wchar_t* everyone) : OurSecurity(everyone, L"WD", L"") {}
  // `others` get `access`; `inheritance` (an SDDL ACE flag such as "OICI", for a folder) goes
  // on every entry, so that what is made inside gets them too.
  OurSecurity(const wchar_t* access, const wchar_t* others, const wchar_t* inheritance);
  OurSecurity(const OurSecurity&) = delete;
  OurSecurity& operator=(const OurSecurity&) = delete;
  // Raises when the descriptor could not be made: what we make never falls back to what the
  // folder or the token would give.
  SECURITY_ATTRIBUTES* Attributes();
  // The DACL alone, for an object that exists already (SetSecurityInfo); raises as Attributes.
  PACL Dacl();
  // The descriptor as SDDL text, as the system writes it back; empty when there is none.
  std::wstring Sddl() const;

 private:
  LocalMemory<PSECURITY_DESCRIPTOR> descriptor_;
  SECURITY_ATTRIBUTES attributes_{};
  DWORD error_ = ERROR_SUCCESS;  // why the descriptor could not be made
};

// Our files in ring's folder (the configuration, its temporary file, the users list): every
// user's ring reads them, no one else changes, replaces or deletes them.
OurSecurity RingFileSecurity();
// 1C\1CE as start-up makes it: users list and traverse it and create nothing there; what is
// made inside inherits the same. A 1C start-up makes gets what its parent gives, as the vendor's
// installer expects of it.
OurSecurity RingFolderSecurity();
// The working folder: ours alone, and so is what the tools make in it.
OurSecurity WorkingFolderSecurity();
// A file or folder the extraction makes, or a licence folder: ours alone.
inline OurSecurity OursAlone() { return OurSecurity(nullptr); }

}  // namespace orv
