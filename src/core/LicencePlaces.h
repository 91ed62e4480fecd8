#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// Where the 1C:Enterprise platform looks for software licences on Windows, in its own order:
//   1. <root>\1cv8\<version>\bin\conf of every installed version, root by root
//      (%ProgramW6432%, then %ProgramFiles(x86)%; %ProgramFiles% only where neither is set,
//      as on a 32-bit system), versions in version order;
//   2. %LOCALAPPDATA%\1C\1cv8\conf;
//   3. the ConfLocation of each version's bin\conf\conf.cfg, in the order of 1 (a value that is
//      not a full path is left out: it would depend on the current folder);
//   4. %ALLUSERSPROFILE%\1C\1cv8\conf;
//   5. %ALLUSERSPROFILE%\1C\licenses;
//   6. %ProgramData%\1C\licenses.
// Only when none of them holds a licence does it look in %APPDATA%\1C\1cv8 and in the folder
// that location.cfg there names. A place whose variable is unset is left out (it would
// otherwise name a folder relative to the current one), and a folder that is the same as an
// earlier one is taken once, so no licence is counted twice against itself.

struct PlatformVersion {
  std::wstring name;                    // the version folder's name, "8.3.24.1467"
  std::optional<std::wstring> confCfg;  // bin\conf\conf.cfg's text, when it could be read
};

struct ProgramFilesRoot {
  std::wstring path;                      // the Program Files folder itself
  std::vector<PlatformVersion> versions;  // the folders found in <path>\1cv8, any order
};

struct LicencePlaceInputs {
  std::vector<ProgramFilesRoot> roots;  // in the order of ProgramFilesRoots()
  std::wstring localAppData, allUsersProfile, programData;
};

// Tells whether two folder paths name the same folder.
using SameFolder = std::function<bool(const std::wstring&, const std::wstring&)>;

// The Program Files folders in search order, from %ProgramW6432%, %ProgramFiles(x86)% and
// %ProgramFiles% (empty when unset).
std::vector<std::wstring> ProgramFilesRoots(std::wstring_view programW6432, std::wstring_view programFilesX86,
                                            std::wstring_view programFiles, const SameFolder& same);

// The licence folders of steps 1 to 6, without trailing "\".
std::vector<std::wstring> LicenceFolders(const LicencePlaceInputs& inputs, const SameFolder& same);

// The folders searched only when the others hold no licence: %APPDATA%\1C\1cv8, then the
// location named in its location.cfg (text when it could be read).
std::vector<std::wstring> FallbackLicenceFolders(std::wstring_view appData,
                                                 const std::optional<std::wstring>& locationCfg,
                                                 const SameFolder& same);

// The value of `key` in a "key=value" text: the key matched ignoring case and the blanks
// around it, the value trimmed; the first line that names the key counts. Empty when absent.
std::wstring ConfigValue(std::wstring_view text, std::wstring_view key);

// A version folder's name: numbers separated by single dots ("8.3.24.1467").
bool IsVersionName(std::wstring_view name);
// Version order: number by number, a missing number counting as less ("8.3" < "8.3.0").
bool VersionBefore(std::wstring_view a, std::wstring_view b);

// Two paths of one folder by their text: ignoring case, "/" as "\" and trailing delimiters.
bool SameFolderPath(std::wstring_view a, std::wstring_view b);

}  // namespace orv
