#pragma once
// Support of the deployment tests: a scratch machine (TEMP, ALLUSERSPROFILE and the current
// directory in a scratch folder), progress recording and file trees.
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "system/Deploy.h"

namespace orv::test {

class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::wstring& path);
  ~ScopedCurrentDirectory();
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::wstring old_;
};

// A machine of its own: `temp` is TEMP as set (nullptr in the constructor: unset), `allUsers`
// ALLUSERSPROFILE, `cwd` the current directory; all inside one scratch folder.
struct ScratchMachine {
  explicit ScratchMachine(const wchar_t* tempName = L"Temp", const wchar_t* allUsersName = L"ProgramData");
  std::wstring RingConfig() const { return allUsers + L"\\1C\\1CE\\ring-commands.cfg"; }
  std::wstring RingBackup() const { return RingConfig() + L".bak"; }

  ScratchFolder root{L"deploy"};
  std::wstring temp, allUsers, cwd;
  ScopedEnv tempEnv, allUsersEnv;
  ScopedCurrentDirectory cwdScope;
};

// The ring configuration file as deployment must leave it, in code page 1251.
std::string ExpectedRingConfig(const std::wstring& licenseToolsFolder);

struct ProgressReport {
  bool total;
  int64_t value;
};
// Every report of RecordProgress since the last ClearProgress; `sender` is kept too.
extern std::vector<ProgressReport> progressReports;
extern std::vector<void*> progressSenders;
HRESULT RecordProgress(void* sender, bool total, int64_t value);
void ClearProgress();
// Checks the reports: one total first, then positions that never decrease and end at it.
void ExpectProgressUpTo(int64_t total);

int64_t TotalSize(const std::map<std::wstring, std::string>& files);

// Whether a canary library has run in this process (since the last reset).
bool CanaryLoaded();
void ResetCanary();
std::wstring CanaryPath(const std::wstring& name);  // built beside the tests

DWORD Attributes(const std::wstring& path);

}  // namespace orv::test
