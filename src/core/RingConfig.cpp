/*
 * Writes ring's configuration from a stored template and recognises such a file later. Both
 * directions share the function that builds the module folder, so the path that is written and the
 * path that is looked for cannot drift apart. Recognition compares the fixed lines exactly, checks
 * only the prefixes of the variable ones, and yields the temporary folder that the file names.
 */
#include "RingConfig.h"

#include "Paths.h"
#include "Text.h"

#include <vector>

namespace orv {

std::wstring RingModuleFolder(std::wstring_view tempFolder) {
  return std::wstring(tempFolder) + std::wstring(kWorkingFolderName) + L"\\license-tools\\";
}

std::wstring CompleteRingConfig(std::wstring_view stored, std::wstring_view tempFolder) {
  const std::wstring joined = NormalizeLineBreaks(stored);
  return NormalizeLineBreaks(ReplaceAll(joined, kRingConfigPlaceholder, RingModuleFolder(tempFolder)));
}

namespace {

constexpr std::wstring_view kFileLine = L"-   file: ", kArchLine = L"    arch: ",
                            kVersionLine = L"    version: ";

// Line 4's path: its temporary folder, an empty optional for the template's `_DIR_`, or
// nothing when the path is not of our shape.
std::optional<std::optional<std::wstring>> NamedTempFolder(std::wstring_view path) {
  if (!path.ends_with(L".jar")) return std::nullopt;
  if (path.starts_with(kRingConfigPlaceholder)) {
    const std::wstring_view name = path.substr(kRingConfigPlaceholder.size());
    if (name.find_first_of(L"\\/") != std::wstring_view::npos) return std::nullopt;
    return std::optional<std::wstring>();
  }
  // With no temporary folder in front, this is just the fixed tail to search for.
  const std::wstring tools = RingModuleFolder(L"");
  // The last occurrence counts, so a temporary folder that contains the same tail is kept whole.
  const size_t at = path.rfind(tools);
  if (at == std::wstring_view::npos) return std::nullopt;
  const std::wstring_view name = path.substr(at + tools.size());
  // Four characters are the bare ".jar", a name with nothing before its extension; a separator
  // would mean a deeper folder.
  if (name.size() <= 4 || name.find_first_of(L"\\/") != std::wstring_view::npos) return std::nullopt;
  // C:\T\tmp-1voro\license-tools\a.jar gives C:\T\, with the final separator that RingModuleFolder
  // expects.
  return std::optional<std::wstring>(std::wstring(path.substr(0, at)));
}

}  // namespace

std::optional<OwnRingConfig> ReadOwnRingConfig(std::wstring_view config, std::wstring_view stored) {
  // With or without a break after the last line: the template has none.
  const std::vector<std::wstring> lines = SplitLines(config), head = SplitLines(stored);
  // The check on the template also keeps the loop below within its lines.
  if (lines.size() != 6 || head.size() < 3) return std::nullopt;
  for (size_t i = 0; i < 3; ++i)
    if (lines[i] != head[i]) return std::nullopt;
  if (!lines[3].starts_with(kFileLine) || !lines[4].starts_with(kArchLine) ||
      !lines[5].starts_with(kVersionLine))
    return std::nullopt;
  const auto named = NamedTempFolder(std::wstring_view(lines[3]).substr(kFileLine.size()));
  // Only the outer optional means failure; an empty inner one is the template and is passed on.
  if (!named) return std::nullopt;
  return OwnRingConfig{*named};
}

}  // namespace orv
