#include "actions/ReportPane.h"

#include <windows.h>

#include "core/Error.h"
#include "core/Text.h"
#include "system/Encoding.h"
#include "system/Handle.h"
#include "system/Win32Error.h"

namespace orv {
namespace {

// Why a file that is there cannot be opened for writing; ERROR_SUCCESS when it can, or when it
// is not there. The handle is closed again at once: the file may be replaced next.
DWORD OpenForWritingError(const std::wstring& path) {
  const Handle existing(CreateFileW(path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return existing || GetLastError() == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : GetLastError();
}

}  // namespace

void ReportPane::Save(const std::wstring& path) const {
  // Written beside and renamed into place: a failure midway never leaves an earlier report
  // half-written. The temporary name is this process's own.
  const std::wstring beside = path + L".orvandel-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  // A report that could not be written in place (locked, read-only, a folder) is not
  // replaced by the rename either: the error stays the one the write in place gave.
  if (const DWORD error = OpenForWritingError(path); error != ERROR_SUCCESS) RaiseCreateError(path, error);
  try {
    SaveTextFile(beside, Text());
  } catch (const EFCreateError& e) {
    // The same error, with the report's own path.
    std::wstring message = e.Message();
    if (const size_t at = message.find(beside); at != std::wstring::npos)
      message.replace(at, beside.size(), path);
    throw EFCreateError(message);
  } catch (...) {
    DeleteFileW(beside.c_str());
    throw;
  }
  if (!MoveFileExW(beside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileW(beside.c_str());
    RaiseCreateError(path, error);
  }
}

void TextReportPane::AppendLine(std::wstring_view text) {
  text_ += text;
  text_ += kCrLf;
}

}  // namespace orv
