/*
 * Answers questions about a path from a single attribute query each, so nothing is opened or kept
 * between calls.
 */
#include "system/Attributes.h"

namespace orv {

std::optional<DWORD> AttributesOf(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return attributes;
}

bool Exists(const std::wstring& path) { return AttributesOf(path).has_value(); }

bool IsFolder(const std::wstring& path) { return AttributesOf(path).value_or(0) & FILE_ATTRIBUTE_DIRECTORY; }

bool IsFile(const std::wstring& path) {
  const std::optional<DWORD> attributes = AttributesOf(path);
  // The optional is tested first, since a missing entry also lacks the folder bit.
  return attributes && !(*attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsLink(const std::wstring& path) {
  return AttributesOf(path).value_or(0) & FILE_ATTRIBUTE_REPARSE_POINT;
}

}  // namespace orv
