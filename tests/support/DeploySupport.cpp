/*
 * Gives deployment tests a throwaway machine and a record of the progress they cause. Environment
 * variables, current directory and progress vectors belong to the whole process, so tests sharing
 * them must run one after another. Call ClearProgress before the recorded work and
 * ExpectProgressUpTo after it.
 */
#include "DeploySupport.h"

#include <gtest/gtest.h>

namespace orv::test {

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::wstring& path) {
  wchar_t old[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, old);
  old_ = old;
  MakeFolders(path);
  SetCurrentDirectoryW(path.c_str());
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() { SetCurrentDirectoryW(old_.c_str()); }

// Members are built in the order of the header and destroyed in reverse, so the current directory
// is left before `root` goes; Windows will not remove a process's current directory.
ScratchMachine::ScratchMachine(const wchar_t* tempName, const wchar_t* allUsersName)
    : temp(tempName ? root / tempName : L""),
      allUsers(root / allUsersName),
      cwd(root / L"Current"),
      tempEnv(L"TEMP", tempName ? temp.c_str() : nullptr),
      allUsersEnv(L"ALLUSERSPROFILE", allUsers.c_str()),
      cwdScope(cwd) {
  if (tempName) MakeFolders(temp);
}

// No separator is added before the jar name, so the folder must end in a backslash.
std::string ExpectedRingConfig(const std::wstring& licenseToolsFolder) {
  return Cp1251("# ring-commands.cfg\r\n\r\nlicense:\r\n-   file: " + Utf8(licenseToolsFolder) +
                "com._1c.license.activator.ring-0.12.0-3.jar\r\n    arch: x86_64\r\n    version: 0.12.0\r\n");
}

std::vector<ProgressReport> progressReports;
std::vector<void*> progressSenders;

HRESULT RecordProgress(void* sender, bool total, int64_t value) {
  progressReports.push_back({total, value});
  progressSenders.push_back(sender);
  return S_OK;
}

void ClearProgress() {
  progressReports.clear();
  progressSenders.clear();
}

// With a total of 10, the reports total 10, position 4, position 10 pass.
void ExpectProgressUpTo(int64_t total) {
  ASSERT_GE(progressReports.size(), 2u) << "a total and at least one position";
  EXPECT_TRUE(progressReports.front().total) << "the total comes first";
  EXPECT_EQ(progressReports.front().value, total) << "the total is the unpacked size of all items";
  int64_t last = 0;
  for (size_t i = 1; i < progressReports.size(); ++i) {
    EXPECT_FALSE(progressReports[i].total) << "one total only, report " << i;
    EXPECT_GE(progressReports[i].value, last) << "positions never decrease, report " << i;
    last = progressReports[i].value;
  }
  EXPECT_EQ(last, total) << "the last position is the total";
}

int64_t TotalSize(const std::map<std::wstring, std::string>& files) {
  int64_t total = 0;
  for (const auto& [name, bytes] : files) total += static_cast<int64_t>(bytes.size());
  return total;
}

// Without a buffer the call returns the size needed, terminator included, so 0 means unset.
bool CanaryLoaded() { return GetEnvironmentVariableW(L"ORVANDEL_CANARY", nullptr, 0) > 0; }
void ResetCanary() { SetEnvironmentVariableW(L"ORVANDEL_CANARY", nullptr); }

std::wstring CanaryPath(const std::wstring& name) { return BuildPath(L"tests\\deploy\\" + name); }

DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

}  // namespace orv::test
