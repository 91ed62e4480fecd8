#pragma once
// What the Windows tests need of Wine itself. The differences from Windows that they meet are
// listed in tests/README.md; a test that relies on one says so where it does.
#include <string>

namespace orv::test {

// Whether this process runs under Wine (its ntdll exports wine_get_version).
bool UnderWine();

// The Unix path Wine maps a Windows path to; empty outside Wine.
std::wstring UnixPath(const std::wstring& path);

// Starts a program of the Unix machine (Wine starts ELF files too) and returns at once: under
// Wine its process handle tells nothing, so callers wait for its effect. False when it could
// not be started.
bool StartUnix(const std::wstring& commandLine);

// A Unix symbolic link, removed when the object goes. Wine makes no Windows links
// (CreateSymbolicLinkW succeeds and makes nothing, junctions are not supported); a Unix link
// to a folder is what it shows as a reparse point, and it cannot remove one through Win32.
struct UnixLink {
  UnixLink(const std::wstring& path, const std::wstring& target);
  ~UnixLink();
  UnixLink(const UnixLink&) = delete;
  UnixLink& operator=(const UnixLink&) = delete;

  std::wstring at;
  bool made = false;  // it shows as a reparse point
};

}  // namespace orv::test
