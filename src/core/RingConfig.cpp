#include "RingConfig.h"

#include "Paths.h"
#include "Text.h"

namespace orv {

std::wstring LicenseToolsFolder(std::wstring_view tempFolder) {
  return std::wstring(tempFolder) + std::wstring(kWorkingFolderName) + L"\\license-tools\\";
}

std::wstring CompleteRingConfig(std::wstring_view stored, std::wstring_view tempFolder) {
  const std::wstring joined = NormalizeLineBreaks(stored);
  return NormalizeLineBreaks(ReplaceAll(joined, kRingConfigPlaceholder, LicenseToolsFolder(tempFolder)));
}

std::optional<std::wstring> RingConfigTempFolder(std::wstring_view config, std::wstring_view stored) {
  // Completed for an empty temporary folder, the template splits where the folder goes.
  const std::wstring probe = CompleteRingConfig(stored, L"");
  const size_t at = probe.find(LicenseToolsFolder(L""));
  if (at == std::wstring::npos) return std::nullopt;
  const std::wstring_view head = std::wstring_view(probe).substr(0, at),
                          tail = std::wstring_view(probe).substr(at);
  if (config.size() < head.size() + tail.size() || !config.starts_with(head) || !config.ends_with(tail))
    return std::nullopt;
  const std::wstring_view folder = config.substr(head.size(), config.size() - head.size() - tail.size());
  if (folder.find_first_of(L"\r\n") != std::wstring_view::npos) return std::nullopt;
  return std::wstring(folder);
}

bool IsOwnRingConfig(std::wstring_view config, std::wstring_view stored) {
  return config == stored || RingConfigTempFolder(config, stored).has_value();
}

}  // namespace orv
