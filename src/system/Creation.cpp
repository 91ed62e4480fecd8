/*
 * Passes folder and file creation on to Windows and returns its result unchanged, after showing
 * the path and security to a watcher kept in one process-wide atomic pointer.
 */
#include "system/Creation.h"

#include <atomic>

namespace orv {
namespace {

std::atomic<CreationWatch> watching{nullptr};

void Tell(const std::wstring& path, const SECURITY_ATTRIBUTES* security) {
  // Loaded once, so the pointer tested is the pointer called even if WatchCreations changes it in
  // between.
  if (const CreationWatch watch = watching.load()) watch(path, security);
}

}  // namespace

bool CreateFolderWith(const std::wstring& path, SECURITY_ATTRIBUTES* security) {
  Tell(path, security);
  return CreateDirectoryW(path.c_str(), security);
}

HANDLE CreateFileWith(const std::wstring& path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                      DWORD disposition) {
  Tell(path, security);
  return CreateFileW(path.c_str(), access, share, security, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void WatchCreations(CreationWatch watch) { watching = watch; }

}  // namespace orv
