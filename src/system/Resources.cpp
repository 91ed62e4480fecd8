#include "system/Resources.h"

#include <windows.h>

#include "core/Error.h"
#include "core/Text.h"
#include "system/Creation.h"
#include "system/Encoding.h"
#include "system/Handle.h"
#include "system/Win32Error.h"
#include "system/WriteBeside.h"

namespace orv {
namespace {

// Straight into the file, unflushed: the tools' files live in the working folder, which goes
// at the close, and a start after a crash unpacks them anew.
void WriteWholeFile(const std::wstring& path, std::string_view data, SECURITY_ATTRIBUTES* security) {
  const Handle file(CreateFileWith(path, GENERIC_READ | GENERIC_WRITE, 0, security, CREATE_ALWAYS));
  if (!file) RaiseCreateError(path, GetLastError());
  if (const DWORD error = WriteAll(file.Get(), data); error != ERROR_SUCCESS) RaiseWriteError(path, error);
}

}  // namespace

std::string_view ResourceData(const std::wstring& name) {
  const HMODULE module = GetModuleHandleW(nullptr);
  const HRSRC info = FindResourceW(module, name.c_str(), RT_RCDATA);
  const HGLOBAL loaded = info ? LoadResource(module, info) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) throw EResNotFound(L"Resource " + name + L" not found");
  // Resources of a loaded image need no release: FreeResource does nothing on Win32.
  return {static_cast<const char*>(data), SizeofResource(module, info)};
}

void ExtractResource(const std::wstring& name, const std::wstring& folder, const std::wstring& fileName,
                     SECURITY_ATTRIBUTES* security) {
  const std::string_view data = ResourceData(name);
  WriteWholeFile(folder + (fileName.empty() ? name : fileName), data, security);
}

std::wstring LoadTextResource(const std::wstring& name) {
  return NormalizeLineBreaks(DecodeTextFile(ResourceData(name)));
}

}  // namespace orv
