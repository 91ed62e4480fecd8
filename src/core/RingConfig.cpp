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

}  // namespace orv
