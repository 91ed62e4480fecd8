#pragma once
#include <string>
#include <string_view>

namespace orv {

inline constexpr std::wstring_view kRingConfigPlaceholder = L"_DIR_";

// The folder of the extracted license-tools module, as the ring configuration file names it:
// the temporary folder (ending with "\"), "tmp-1voro\license-tools\".
std::wstring LicenseToolsFolder(std::wstring_view tempFolder);

// The ring configuration file as deployment writes it from the stored template: every line
// followed by CR LF, `_DIR_` replaced by the license-tools folder, then split into lines and
// joined again (so a break inside the inserted path would end a line too).
std::wstring CompleteRingConfig(std::wstring_view stored, std::wstring_view tempFolder);

}  // namespace orv
