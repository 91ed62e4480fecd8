#include "system/WriteBeside.h"

#include <algorithm>

#include "core/Error.h"
#include "core/Paths.h"
#include "system/Creation.h"
#include "system/FolderEntries.h"
#include "system/Handle.h"
#include "system/Win32Error.h"

namespace orv {
namespace {

constexpr std::wstring_view kBesideMark = L".orvandel-";
constexpr std::wstring_view kBesideEnd = L".tmp";

// The process id in a name BesideName gives; 0 for any other name.
DWORD BesideProcessOf(std::wstring_view name) {
  if (name.size() <= kBesideEnd.size() || !name.ends_with(kBesideEnd)) return 0;
  name.remove_suffix(kBesideEnd.size());
  const size_t mark = name.rfind(kBesideMark);
  if (mark == std::wstring_view::npos) return 0;
  const std::wstring_view digits = name.substr(mark + kBesideMark.size());
  if (digits.empty() || digits.size() > 10) return 0;
  unsigned long long id = 0;
  for (const wchar_t c : digits) {
    if (c < L'0' || c > L'9') return 0;
    id = id * 10 + (c - L'0');
  }
  return id <= 0xFFFFFFFFull ? static_cast<DWORD>(id) : 0;
}

bool ProcessRuns(DWORD id) {
  if (id == GetCurrentProcessId()) return true;
  const Handle process(OpenProcess(SYNCHRONIZE, FALSE, id));
  if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
  return WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

// Why a file that is there cannot be opened for writing; ERROR_SUCCESS when it can, or when it
// is not there. The handle is closed again at once: the file is replaced next.
DWORD OpenForWritingError(const std::wstring& path) {
  const Handle existing(CreateFileW(path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return existing || GetLastError() == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : GetLastError();
}

// The new content beside, on the disk. Raises for `path`; what it created beside is gone then.
void WriteAndFlush(const std::wstring& beside, const std::wstring& path, std::string_view bytes,
                   SECURITY_ATTRIBUTES* security) {
  Handle file(CreateFileWith(beside, GENERIC_WRITE, 0, security, CREATE_NEW));
  // Whatever is there under that name is not ours: it is neither opened nor deleted.
  if (!file) RaiseCreateError(path, GetLastError());
  const DWORD writeError = WriteAll(file.Get(), bytes);
  if (writeError == ERROR_SUCCESS && FlushFileBuffers(file.Get())) return;
  const DWORD error = writeError != ERROR_SUCCESS ? writeError : GetLastError();
  file.Close();
  DeleteFileW(beside.c_str());
  if (writeError != ERROR_SUCCESS) RaiseWriteError(path, error);
  RaiseCreateError(path, error);
}

}  // namespace

DWORD WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD part = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), part, &written, nullptr)) return GetLastError();
    if (written == 0) return ERROR_DISK_FULL;
    bytes.remove_prefix(written);
  }
  return ERROR_SUCCESS;
}

std::wstring BesideName(const std::wstring& path) {
  return path + std::wstring(kBesideMark) + std::to_wstring(GetCurrentProcessId()) + std::wstring(kBesideEnd);
}

void RemoveLeftoversOfEndedRuns(const std::wstring& folder) {
  const std::wstring at = WithTrailingBackslash(folder);
  for (const FolderEntry& entry :
       FindEntries(at + L"*" + std::wstring(kBesideMark) + L"*" + std::wstring(kBesideEnd)).entries) {
    const DWORD id = BesideProcessOf(entry.name);
    if (entry.IsFolder() || id == 0 || ProcessRuns(id)) continue;
    DeleteFileW((at + entry.name).c_str());  // a link goes itself; what cannot go stays
  }
}

void WriteFileBeside(const std::wstring& path, std::string_view bytes, SECURITY_ATTRIBUTES* security) {
  if (const std::wstring folder = FolderOf(path); !folder.empty()) RemoveLeftoversOfEndedRuns(folder);
  if (const DWORD error = OpenForWritingError(path); error != ERROR_SUCCESS) RaiseCreateError(path, error);
  const std::wstring beside = BesideName(path);
  WriteAndFlush(beside, path, bytes, security);
  if (!MoveFileExW(beside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileW(beside.c_str());
    RaiseCreateError(path, error);
  }
}

}  // namespace orv
