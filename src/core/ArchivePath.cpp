#include "ArchivePath.h"

namespace orv {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Windows drops trailing dots and blanks from a name, so ". ." or "... " may come out as a
// parent reference; "." alone only names the folder itself.
bool IsDotsOnly(std::wstring_view part) {
  if (part == L".") return false;
  return !part.empty() && part.find_first_not_of(L". ") == std::wstring_view::npos;
}

}  // namespace

bool IsContainedItemPath(std::wstring_view itemPath) {
  if (itemPath.empty() || IsSeparator(itemPath.front())) return false;
  if (itemPath.find(L':') != std::wstring_view::npos) return false;
  size_t start = 0;
  while (start <= itemPath.size()) {
    size_t end = start;
    while (end < itemPath.size() && !IsSeparator(itemPath[end])) ++end;
    if (IsDotsOnly(itemPath.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

std::wstring WindowsItemPath(std::wstring_view itemPath) {
  std::wstring path(itemPath);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

}  // namespace orv
