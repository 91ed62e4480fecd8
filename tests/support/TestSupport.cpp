/*
 * Gives the tests their files, paths and expected texts. Build and source folders arrive as Unix
 * paths and pass through WinPath before Win32 calls use them. ScratchFolder and ScopedEnv undo
 * their changes when they go out of scope, and the tree functions recurse over ListFolder.
 * AboutText and InstallStandinTools rebuild what the program should show or find, from the sources
 * and the build's cache.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include "core/Paths.h"
#include "system/AnsiPaths.h"
#include "system/FolderEntries.h"

namespace orv::test {

std::wstring FromUtf8(const std::string& utf8) {
  // The first call measures, the second converts. With the length passed explicitly no terminator
  // is counted, and empty text comes out as an empty string.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

// Takes an absolute path: /a/b becomes Z:\a\b, Z: being the drive Wine maps to the Unix root by
// default.
std::wstring WinPath(const std::string& unixPath) {
  std::wstring path = L"Z:";
  std::wstring wide = FromUtf8(unixPath);
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  return path + wide;
}

std::wstring SourcePath(const std::wstring& relative) {
  return WinPath(ORVANDEL_SOURCE_DIR) + L"\\" + relative;
}
std::wstring BuildPath(const std::wstring& relative) {
  return WinPath(ORVANDEL_BINARY_DIR) + L"\\" + relative;
}
std::wstring HelperExe(const std::wstring& name) { return BuildPath(L"tests\\helpers\\" + name + L".exe"); }

ScratchFolder::ScratchFolder(const std::wstring& name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  static unsigned counter = 0;
  // GetTempPathW ends its result with a backslash, so the name follows directly.
  path_ = std::wstring(temp) + name + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
          std::to_wstring(++counter);
  // Process IDs come round again, so an earlier run may have left a folder of this name.
  RemoveTree(path_);
  MakeFolders(path_);
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

ScopedEnv::ScopedEnv(const wchar_t* name, const wchar_t* value) : name_(name) {
  // Room for the longest value an environment variable can have, 32767 characters and the
  // terminator.
  wchar_t buffer[32768];
  const DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
  // A length of 0 can also mean a variable that is set but empty, so the error code is asked
  // whether it was missing.
  hadOld_ = n > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
  old_.assign(buffer, n);
  SetEnvironmentVariableW(name, value);
}

// A null value deletes the variable, which restores one that wasn't there before.
ScopedEnv::~ScopedEnv() { SetEnvironmentVariableW(name_.c_str(), hadOld_ ? old_.c_str() : nullptr); }

std::optional<std::string> TryReadBytes(const std::wstring& path) {
  // Shares everything, so that this read doesn't stop another program from writing, renaming or
  // deleting the file meanwhile. The open still fails if that program denies reading.
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char chunk[65536];
  DWORD n = 0;
  while (ReadFile(f, chunk, sizeof chunk, &n, nullptr) && n > 0) bytes.append(chunk, n);
  CloseHandle(f);
  return bytes;
}

std::string ReadBytes(const std::wstring& path) {
  std::optional<std::string> bytes = TryReadBytes(path);
  // Records a failure but lets the test go on, with empty content. Use TryReadBytes where a
  // missing file is expected.
  if (!bytes) ADD_FAILURE() << "cannot read " << Utf8(path);
  return bytes.value_or(std::string());
}

// Replaces the whole content of an existing file. The folder must be there already. ASSERT_NE
// leaves this function, not the calling test.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE f =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE) << "cannot write " << Utf8(path);
  DWORD n = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  CloseHandle(f);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void MakeFolders(const std::wstring& path) {
  // The search starts at 3 to pass over the drive's own backslash: Z:\a\b makes Z:\a, then Z:\a\b.
  // Folders that exist make the call fail harmlessly, so results aren't looked at.
  for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  CreateDirectoryW(path.c_str(), nullptr);
}

// Merges into an existing target: files of the same name are replaced, others stay.
void CopyTree(const std::wstring& from, const std::wstring& to) {
  MakeFolders(to);
  for (const FolderEntry& entry : ListFolder(from).entries) {
    if (entry.IsFolder())
      CopyTree(from + L"\\" + entry.name, to + L"\\" + entry.name);
    else
      CopyFileW((from + L"\\" + entry.name).c_str(), (to + L"\\" + entry.name).c_str(), FALSE);
  }
}

void RemoveTree(const std::wstring& path) {
  for (const FolderEntry& entry : ListFolder(path).entries) {
    const std::wstring child = path + L"\\" + entry.name;
    // A read-only file can't be deleted, so the attributes are cleared first.
    SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
    // A folder that is a link or junction is removed as an entry and not entered; otherwise the
    // files it points to would be deleted as well.
    if (entry.IsFolder() && !(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      RemoveTree(child);
    else if (entry.IsFolder())
      RemoveDirectoryW(child.c_str());
    else
      DeleteFileW(child.c_str());
  }
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  // The path may name a folder or a single file. The call that doesn't fit its kind simply fails.
  RemoveDirectoryW(path.c_str());
  DeleteFileW(path.c_str());
}

namespace {

// A null map or list means the caller doesn't want that kind, and without the map no file is
// opened. Names are relative to the starting folder, and a folder is listed before what it
// contains.
void Walk(const std::wstring& folder, const std::wstring& prefix, std::map<std::wstring, std::string>* files,
          std::vector<std::wstring>* folders) {
  for (const FolderEntry& entry : ListFolder(folder).entries) {
    if (entry.IsFolder()) {
      if (folders) folders->push_back(prefix + entry.name);
      Walk(folder + L"\\" + entry.name, prefix + entry.name + L"\\", files, folders);
    } else if (files) {
      (*files)[prefix + entry.name] = ReadBytes(folder + L"\\" + entry.name);
    }
  }
}

}  // namespace

std::vector<std::wstring> FilesAt(const std::wstring& folder) {
  std::vector<std::wstring> names;
  // This level alone; FilesUnder goes down into the subfolders.
  for (const FolderEntry& entry : ListFolder(folder).entries)
    if (!entry.IsFolder()) names.push_back(entry.name);
  return names;
}

std::map<std::wstring, std::string> FilesUnder(const std::wstring& folder) {
  std::map<std::wstring, std::string> files;
  Walk(folder, L"", &files, nullptr);
  return files;
}

std::vector<std::wstring> FoldersUnder(const std::wstring& folder) {
  std::vector<std::wstring> folders;
  Walk(folder, L"", nullptr, &folders);
  return folders;
}

std::string Utf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string bytes(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr,
                      nullptr);
  return bytes;
}

std::string Cp1251(const std::string& utf8) {
  // Goes by way of UTF-16, as Windows converts code pages to and from that.
  const std::wstring wide = FromUtf8(utf8);
  const int n = static_cast<int>(wide.size());
  const int m = WideCharToMultiByte(1251, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string bytes(m, '\0');
  WideCharToMultiByte(1251, 0, wide.data(), n, bytes.data(), m, nullptr, nullptr);
  return bytes;
}

namespace {

// A setting as the build was configured with it, from its cache ("NAME:TYPE=value").
std::string BuildSetting(const std::string& name) {
  const std::string cache = ReadBytes(BuildPath(L"CMakeCache.txt"));
  // The line break before the name and the colon after it make the match a whole name, not part of
  // a longer one.
  const size_t at = cache.find("\n" + name + ":");
  const size_t value = at == std::string::npos ? at : cache.find('=', at);
  if (value == std::string::npos) {
    ADD_FAILURE() << name << " is not in the build's cache";
    return {};
  }
  // With "NAME:STRING=abc" this gives "abc": from after the equals sign up to the line's end, or
  // the end of the file.
  return cache.substr(value + 1, cache.find_first_of("\r\n", value) - value - 1);
}

}  // namespace

std::wstring AboutText() {
  std::string source = ReadBytes(SourcePath(L"resources\\text\\ABOUT.txt.in"));
  // @NAME@ as CMake's configure_file puts the setting in.
  for (size_t at = source.find('@'), end; at != std::string::npos; at = source.find('@', at)) {
    // An @ without a partner ends the replacing and stays in the text.
    if ((end = source.find('@', at + 1)) == std::string::npos) break;
    const std::string value = BuildSetting(source.substr(at + 1, end - at - 1));
    source.replace(at, end - at + 1, value);
    // Continues behind the inserted value, so an @ inside it isn't taken for the start of another
    // setting.
    at += value.size();
  }
  std::wstring text;
  // Dropping each \r and writing each \n as \r\n gives the same text whichever line ends the
  // source file has.
  for (wchar_t c : FromUtf8(source))
    if (c != L'\r') text += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
  if (!text.ends_with(L"\r\n")) text += L"\r\n";
  return text;
}

// The number in the first line is the PIN without its hyphens, then the registration number;
// ShopReport passes the same two.
std::wstring ShopInfo() {
  return L"Регистрационная информация лицензии 123456789012345-8100123456:\r\n"
         L"  Организация: ООО \"Ромашка\"\r\n"
         L"  ИНН: 7701234567\r\n"
         L"  Адрес: 101000, г. Москва, ул. Мясницкая, д. 1\r\n"
         L"  Ответственный: Иванов Иван Иванович\r\n"
         L"  Продукт: 1С:Предприятие 8 ПРОФ. Клиентская лицензия на 5 рабочих мест\r\n"
         L"  Дата получения: 12.03.2024\r\n"
         L"  Компьютер: OFFICE-PC-01\r\n";
}

std::wstring TinyInfo() {
  return L"Регистрационная информация лицензии 987-4400000001:\r\n"
         L"  Организация: АО \"Север\"\r\n"
         L"  Продукт: 1С:Предприятие 8.3 КОРП. Лицензия на сервер\r\n";
}

std::wstring SevenInfo() {
  return L"Регистрационная информация лицензии 7654321-800012345:\r\n"
         L"  Организация: ИП Петров Пётр Петрович\r\n"
         L"  Адрес: 190000, г. Санкт-Петербург, Невский пр., д. 28\r\n"
         L"  Продукт: 1С:Предприятие 8. Однопользовательская лицензия\r\n"
         L"  Дата получения: 01.09.2023\r\n";
}

void InstallStandinTools(const std::wstring& workingFolder, const std::wstring& allUsers) {
  // workingFolder must end in a backslash: its last character is cut off here, and the
  // configuration below appends to the folder directly. The copy comes before AnsiPath because a
  // short name can be had only for a folder that exists.
  CopyTree(WinPath(ORVANDEL_STANDIN_TOOLS), workingFolder.substr(0, workingFolder.size() - 1));
  MakeFolders(allUsers + L"\\1C\\1CE");
  // The folder as the ANSI code page writes it, short where it must be, as deployment does.
  const std::wstring ansi = AnsiPath(workingFolder);
  // Without an ANSI form the folder is written as it was given.
  const std::wstring written = ansi.empty() ? workingFolder : WithTrailingBackslash(ansi);
  const std::wstring cfg = L"# ring-commands.cfg\r\n\r\nlicense:\r\n-   file: " + written +
                           L"license-tools\\com._1c.license.activator.ring-0.12.0-3.jar\r\n"
                           L"    arch: x86_64\r\n    version: 0.12.0\r\n";
  // Measured first, since in a multi-byte ANSI code page the text can take more bytes than
  // characters.
  const int n =
      WideCharToMultiByte(CP_ACP, 0, cfg.data(), static_cast<int>(cfg.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(n, '\0');
  WideCharToMultiByte(CP_ACP, 0, cfg.data(), static_cast<int>(cfg.size()), bytes.data(), n, nullptr, nullptr);
  WriteBytes(allUsers + L"\\1C\\1CE\\ring-commands.cfg", bytes);
}

}  // namespace orv::test
