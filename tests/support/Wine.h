#pragma once
// What the Windows tests need of Wine itself. The differences from Windows that they meet are
// listed in tests/README.md; a test that relies on one says so where it does.
#include <optional>
#include <string>
#include <vector>

namespace orv::test {

// Whether this process runs under Wine (its ntdll exports wine_get_version).
bool UnderWine();

// The Unix path Wine maps a Windows path to; empty outside Wine.
std::wstring UnixPath(const std::wstring& path);

// Runs a program of the Unix machine to its end: `argv` is its Unix path and its arguments.
// Its exit status, or nothing when it could not be run. It runs out of Wine, through the hand
// scripts/test-env.sh keeps (scripts/unix-hand.sh): Wine's own start of an ELF program now and
// then hangs, and its process handle says nothing of the program's end.
std::optional<int> RunUnix(const std::vector<std::wstring>& argv);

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
