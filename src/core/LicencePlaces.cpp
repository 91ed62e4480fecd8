/*
 * Builds the ordered lists of folders to search for licences from values the caller has already
 * read: variables, version folder names and configuration texts. Version names are filtered and
 * sorted first, then each candidate folder goes through AddPlace, which drops empty and repeated
 * ones. The order of the AddPlace calls is therefore the search order, and the earliest of two
 * equal folders keeps its place.
 */
#include "LicencePlaces.h"

#include <algorithm>

#include "Paths.h"
#include "Text.h"

namespace orv {
namespace {

// The length test keeps a lone "\" and the colon test keeps a drive's root: "C:\conf\\" becomes
// "C:\conf", but "C:\" stays.
std::wstring WithoutTrailingDelimiters(std::wstring_view path) {
  while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/') && path[path.size() - 2] != L':')
    path.remove_suffix(1);
  return std::wstring(path);
}

std::wstring Under(std::wstring_view folder, std::wstring_view rest) {
  return WithTrailingBackslash(WithoutTrailingDelimiters(folder)) + std::wstring(rest);
}

// Adds the folder unless it is empty or the same as one already listed.
void AddPlace(std::vector<std::wstring>& folders, std::wstring folder, const SameFolder& same) {
  if (folder.empty()) return;
  // Trimmed before the comparison, so `same` sees the folder in the form in which the earlier ones
  // are stored.
  folder = WithoutTrailingDelimiters(folder);
  for (const std::wstring& earlier : folders)
    if (same(earlier, folder)) return;
  folders.push_back(std::move(folder));
}

// Takes only names that IsVersionName accepts, since every character but a dot is counted as a
// digit. "8.3.24" starts as {0} and ends as {8, 3, 24}.
std::vector<unsigned long long> VersionNumbers(std::wstring_view name) {
  std::vector<unsigned long long> numbers(1, 0);
  for (wchar_t c : name) {
    if (c == L'.')
      numbers.push_back(0);
    else
      numbers.back() = numbers.back() * 10 + (c - L'0');
  }
  return numbers;
}

// Other names must go before the sort, because comparing them would parse characters that are not
// digits.
std::vector<PlatformVersion> InVersionOrder(std::vector<PlatformVersion> versions) {
  std::erase_if(versions, [](const PlatformVersion& v) { return !IsVersionName(v.name); });
  std::stable_sort(versions.begin(), versions.end(), [](const PlatformVersion& a, const PlatformVersion& b) {
    return VersionBefore(a.name, b.name);
  });
  return versions;
}

}  // namespace

bool IsVersionName(std::wstring_view name) {
  // With a leading dot refused here, name[i - 1] below is never read at i = 0.
  if (name.empty() || name.front() == L'.' || name.back() == L'.' || name.size() > 64) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const wchar_t c = name[i];
    if (c == L'.' ? name[i - 1] == L'.' : (c < L'0' || c > L'9')) return false;
  }
  return true;
}

// Compares numbers, not text, so "8.3.9" comes before "8.3.24".
bool VersionBefore(std::wstring_view a, std::wstring_view b) {
  const auto na = VersionNumbers(a), nb = VersionNumbers(b);
  if (na != nb) return std::lexicographical_compare(na.begin(), na.end(), nb.begin(), nb.end());
  return a < b;  // "8.03" and "8.3" keep one order
}

bool SameFolderPath(std::wstring_view a, std::wstring_view b) {
  const auto normal = [](std::wstring_view p) {
    std::wstring s = WithoutTrailingDelimiters(p);
    std::replace(s.begin(), s.end(), L'/', L'\\');
    return WithoutTrailingDelimiters(s);
  };
  return SameFileName(normal(a), normal(b));
}

std::wstring ConfigValue(std::wstring_view text, std::wstring_view key) {
  for (const std::wstring& line : SplitLines(text)) {
    // Only the first "=" divides the line; later ones belong to the value. A matching line with
    // nothing after "=" ends the search with an empty value.
    const size_t equals = line.find(L'=');
    if (equals == std::wstring::npos) continue;
    if (EqualsIgnoringCase(TrimControl(std::wstring_view(line).substr(0, equals)), key))
      return TrimControl(std::wstring_view(line).substr(equals + 1));
  }
  return L"";
}

std::vector<std::wstring> ProgramFilesRoots(std::wstring_view programW6432, std::wstring_view programFilesX86,
                                            std::wstring_view programFiles, const SameFolder& same) {
  std::vector<std::wstring> roots;
  AddPlace(roots, std::wstring(programW6432), same);
  AddPlace(roots, std::wstring(programFilesX86), same);
  // Tested on the list itself, so %ProgramFiles% counts only when both variables before it were
  // empty.
  if (roots.empty()) AddPlace(roots, std::wstring(programFiles), same);
  return roots;
}

std::vector<std::wstring> LicenceFolders(const LicencePlaceInputs& inputs, const SameFolder& same) {
  // The locations are gathered during the walk over the versions but added after the local folder,
  // since they rank below the folders of all versions.
  std::vector<std::wstring> folders, confLocations;
  for (const ProgramFilesRoot& root : inputs.roots) {
    // An empty root would make Under give "\1cv8\...", a folder on the current drive.
    if (root.path.empty()) continue;
    for (const PlatformVersion& version : InVersionOrder(root.versions)) {
      AddPlace(folders, Under(root.path, L"1cv8\\" + version.name + L"\\bin\\conf"), same);
      if (!version.confCfg) continue;
      const std::wstring location = ConfigValue(*version.confCfg, L"ConfLocation");
      if (IsFullPath(location)) confLocations.push_back(location);
    }
  }
  if (!inputs.localAppData.empty()) AddPlace(folders, Under(inputs.localAppData, L"1C\\1cv8\\conf"), same);
  for (const std::wstring& location : confLocations) AddPlace(folders, location, same);
  if (!inputs.allUsersProfile.empty()) {
    AddPlace(folders, Under(inputs.allUsersProfile, L"1C\\1cv8\\conf"), same);
    AddPlace(folders, Under(inputs.allUsersProfile, L"1C\\licenses"), same);
  }
  // On current Windows this variable normally names the same folder as %ALLUSERSPROFILE%, so the
  // place is usually dropped as a repeat.
  if (!inputs.programData.empty()) AddPlace(folders, Under(inputs.programData, L"1C\\licenses"), same);
  return folders;
}

std::vector<std::wstring> FallbackLicenceFolders(std::wstring_view appData,
                                                 const std::optional<std::wstring>& locationCfg,
                                                 const SameFolder& same) {
  std::vector<std::wstring> folders;
  if (!appData.empty()) AddPlace(folders, Under(appData, L"1C\\1cv8"), same);
  // Independent of `appData`: the configured location is added even when that is empty.
  if (locationCfg) {
    const std::wstring location = ConfigValue(*locationCfg, L"location");
    if (IsFullPath(location)) AddPlace(folders, location, same);
  }
  return folders;
}

}  // namespace orv
