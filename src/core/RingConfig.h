#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace orv {

inline constexpr std::wstring_view kRingConfigPlaceholder = L"_DIR_";

// The folder of the extracted license-tools module, as the ring configuration file names it:
// the temporary folder (ending with "\"), "tmp-1voro\license-tools\".
std::wstring RingModuleFolder(std::wstring_view tempFolder);

// The ring configuration file as deployment writes it from the stored template: every line
// followed by CR LF, `_DIR_` replaced by the license-tools folder, then split into lines and
// joined again (so a break inside the inserted path would end a line too).
std::wstring CompleteRingConfig(std::wstring_view stored, std::wstring_view tempFolder);

// This program's file is known by its shape, so that the file of any build or earlier version
// is: lines 1 to 3 as the template's; line 4 "-   file: " then a folder ending in
// "tmp-1voro\license-tools\" and a name ending in ".jar"; lines 5 and 6 "    arch: " and
// "    version: " with any value. The template itself (its folder still `_DIR_`) is one too:
// an earlier version left it when killed before completing it.
struct OwnRingConfig {
  std::optional<std::wstring> tempFolder;  // nothing for the template
};
std::optional<OwnRingConfig> ReadOwnRingConfig(std::wstring_view config, std::wstring_view stored);

}  // namespace orv
