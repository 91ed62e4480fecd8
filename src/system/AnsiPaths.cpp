/*
 * Finds a spelling of a path that survives conversion to the ANSI code page, trying the long form
 * first and the short one next.
 */
#include "system/AnsiPaths.h"

#include <windows.h>

#include "core/Paths.h"

namespace orv {

bool FitsAnsi(std::wstring_view text) {
  // UTF-8 writes everything, and takes no default-character question.
  if (text.empty() || GetACP() == CP_UTF8) return true;
  BOOL replaced = FALSE;
  // Without the best-fit flag a similar letter could stand in silently for a missing one, and
  // `replaced` would stay false.
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0,
                      nullptr, &replaced);
  return !replaced;
}

std::wstring AnsiPath(const std::wstring& path) {
  if (FitsAnsi(path)) return path;
  const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (size == 0) return {};
  std::wstring shortPath(size, L'\0');
  // The first call counts the terminating null, this one does not: 11, then 10. A failure returns
  // 0 and leaves the string empty.
  shortPath.resize(GetShortPathNameW(path.c_str(), shortPath.data(), size));
  return !shortPath.empty() && FitsAnsi(shortPath) ? shortPath : std::wstring();
}

std::wstring AnsiFolder(const std::wstring& folder) {
  const std::wstring ansi = AnsiPath(folder);
  return ansi.empty() ? folder : WithTrailingBackslash(ansi);
}

std::wstring ToolsWorkingFolder(const std::wstring& tempFolder) {
  return AnsiFolder(WithTrailingBackslash(DeployWorkingFolder(tempFolder)));
}

}  // namespace orv
