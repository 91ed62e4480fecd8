#include "system/Deploy.h"

#include <windows.h>

#include "core/Error.h"
#include "core/Paths.h"
#include "core/RingConfig.h"
#include "system/Encoding.h"
#include "system/Environment.h"
#include "system/Folders.h"
#include "system/Resources.h"
#include "system/ToolsFolder.h"

namespace orv {
namespace {

constexpr const wchar_t* kLibraryFileName = L"7z.dll";
constexpr const wchar_t* kToolsArchiveName = L"tools";
constexpr const wchar_t* kRingConfigFolder = L"1C\\1CE";
constexpr const wchar_t* kRingConfigName = L"1C\\1CE\\ring-commands.cfg";

std::wstring RingConfigFile(const BaseLocations& at) { return at.allUsersFolder + kRingConfigName; }
std::wstring RingConfigBackup(const BaseLocations& at) { return RingConfigFile(at) + L".bak"; }

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void ExtractTools(const BaseLocations& at, T7zProgressCallback progress) {
  const auto archive = CreateInArchive(kZipFormatClassId, at.currentFolder + kLibraryFileName);
  archive->OpenFile(at.tempFolder + kToolsArchiveName);
  archive->SetProgressCallback(nullptr, progress);
  archive->ExtractTo(DeployWorkingFolder(at.tempFolder));
}  // released here, once: the handler, the archive file and the library go

// The temporary folder as ring reads it from its configuration file, in the ANSI code page:
// its short form where that cannot write it.
std::wstring ToolsTempFolder(const BaseLocations& at) {
  const std::wstring ansi = AnsiPath(at.tempFolder);
  return ansi.empty() ? at.tempFolder : WithTrailingBackslash(ansi);
}

void CompleteRingConfigFile(const BaseLocations& at) {
  const std::wstring path = RingConfigFile(at);
  SaveTextFile(path, CompleteRingConfig(LoadTextFile(path), ToolsTempFolder(at)));
}

bool FileHolds(const std::wstring& path, const std::string& bytes) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  std::string content(bytes.size(), '\0');
  DWORD read = 0;
  const bool same = GetFileSizeEx(file, &size) && static_cast<uint64_t>(size.QuadPart) == bytes.size() &&
                    (bytes.empty() || ReadFile(file, content.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) &&
                    read == bytes.size() && content == bytes;
  CloseHandle(file);
  return same;
}

// A backup that holds exactly the file this program writes was taken from a run that never
// reached its close, when there was no ring configuration file before it.
bool IsOwnRingConfig(const std::wstring& path, const BaseLocations& at) {
  try {
    const std::wstring stored = DecodeTextFile(ResourceData(L"CFG"));
    return FileHolds(path, EncodeTextFile(CompleteRingConfig(stored, ToolsTempFolder(at))));
  } catch (const Exception&) {
    return false;  // the clean-up reports nothing: without the template, restore as usual
  }
}

}  // namespace

BaseLocations TakeBaseLocations() {
  return {WithTrailingBackslash(CurrentDirectory()), WithTrailingBackslash(GetEnvironment(L"TEMP")),
          WithTrailingBackslash(GetEnvironment(L"ALLUSERSPROFILE"))};
}

void DeployTools(const BaseLocations& at, T7zProgressCallback progress) {
  if (AnsiPath(at.tempFolder).empty())
    throw Exception(L"Путь временной папки \"" + at.tempFolder +
                    L"\" нельзя записать в кодовой странице ANSI, и у него нет короткого имени: "
                    L"инструменты лицензий не смогут его прочитать. Укажите в переменной TEMP другую папку");
  ExtractResource(L"7ZIP", at.currentFolder, kLibraryFileName);
  ExtractResource(L"TOOLS", at.tempFolder, kToolsArchiveName);
  ExtractTools(at, progress);
  DeleteFileW((at.tempFolder + kToolsArchiveName).c_str());

  // Fails while an older backup stands: that one is kept, and the file is overwritten below.
  if (FileExists(RingConfigFile(at))) MoveFileW(RingConfigFile(at).c_str(), RingConfigBackup(at).c_str());
  if (!FolderExists(at.allUsersFolder + kRingConfigFolder)) CreateFolders(at.allUsersFolder + kRingConfigFolder);
  ExtractResource(L"CFG", at.allUsersFolder, kRingConfigName);
  CompleteRingConfigFile(at);
}

void RemoveTools(const BaseLocations& at) {
  const std::wstring config = RingConfigFile(at), backup = RingConfigBackup(at);
  if (!FileExists(backup)) {
    DeleteFileW(config.c_str());
  } else if (IsOwnRingConfig(backup, at)) {
    DeleteFileW(backup.c_str());
    DeleteFileW(config.c_str());
  } else {
    MoveFileExW(backup.c_str(), config.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  DeleteFileW((at.currentFolder + kLibraryFileName).c_str());
  DeleteTree(DeployWorkingFolder(at.tempFolder));
}

}  // namespace orv
