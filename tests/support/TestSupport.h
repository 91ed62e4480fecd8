#pragma once
// Shared support of the Windows tests: real folders and files under a scratch folder,
// environment overrides, and paths of the build's own files.
#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orv::test {

// A Unix path of the build (Wine's drive Z: is the Unix root) as a Windows path.
std::wstring WinPath(const std::string& unixPath);
// A file or folder of the source tree, or of the build tree.
std::wstring SourcePath(const std::wstring& relative);
std::wstring BuildPath(const std::wstring& relative);
// A test helper program built beside the tests.
std::wstring HelperExe(const std::wstring& name);

// A fresh folder, removed with everything in it when the object goes.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::wstring& name = L"orvandel-test");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::wstring& Path() const { return path_; }  // no trailing "\"
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

// Sets an environment variable (nullptr: unsets it) and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const wchar_t* name, const wchar_t* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::wstring name_;
  std::wstring old_;
  bool hadOld_;
};

std::string ReadBytes(const std::wstring& path);
// The same for a file that may be between its write and its rename: nothing when it cannot be
// opened.
std::optional<std::string> TryReadBytes(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::string& bytes);
bool Exists(const std::wstring& path);
void MakeFolders(const std::wstring& path);
void CopyTree(const std::wstring& from, const std::wstring& to);
void RemoveTree(const std::wstring& path);
// The names of the plain files directly in a folder (no folders), in the listing's order.
std::vector<std::wstring> FilesAt(const std::wstring& folder);
// Files below a folder by relative path, with their bytes; and the folders.
std::map<std::wstring, std::string> FilesUnder(const std::wstring& folder);
std::vector<std::wstring> FoldersUnder(const std::wstring& folder);

// UTF-8 of a text, for failure messages, and back.
std::string Utf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& utf8);
// Windows-1251 bytes of a UTF-8 literal, for comparing file bytes (independent of the ACP).
std::string Cp1251(const std::string& utf8);

// The about text as the build makes it, read apart from the program's own path: the UTF-8
// source with the donation settings put in, every line ended by CR LF.
std::wstring AboutText();

// What the stand-in's `license info` prints for samples/shop.lic, tiny.lic and seven.lic.
std::wstring ShopInfo();
std::wstring TinyInfo();
std::wstring SevenInfo();

// The stand-in tools in `workingFolder` (ending with "\") and a ring-commands.cfg naming its
// license-tools module in `allUsers`\1C\1CE, as deployment leaves them.
void InstallStandinTools(const std::wstring& workingFolder, const std::wstring& allUsers);

}  // namespace orv::test
