#pragma once
#include <optional>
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

// The temporary folder that a completed file names, when `config` is the template completed
// for some temporary folder; nothing for any other text.
std::optional<std::wstring> RingConfigTempFolder(std::wstring_view config, std::wstring_view stored);

// Whether `config` is a file this program writes: completed for any temporary folder, or the
// template itself as stored (what an earlier version left when killed before completing it).
bool IsOwnRingConfig(std::wstring_view config, std::wstring_view stored);

}  // namespace orv
