/*
 * Takes paths apart and forms new ones purely as text: the checks before a path is opened, the
 * names for reports and the save dialog, and the way to the real System32. Nothing here touches
 * the disk, so a well-formed result may still name nothing. The report functions build on
 * FolderOf, FileNameOf and BaseNameOf, and those rest on LastDelimiter, so a change to what counts
 * as a delimiter there changes report names and places too.
 */
#include "Paths.h"

#include "Text.h"

namespace orv {
namespace {

bool HoldsOnlyPathCharacters(std::wstring_view path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    const wchar_t c = path[i];
    if (c < 0x20 || std::wstring_view(L"<>\"|?*").find(c) != std::wstring_view::npos) return false;
    if (c == L':' && i != 1) return false;  // no streams, no second drive
  }
  return true;
}

// The colon counts so that "C:shop.lic" parts into "C:" and "shop.lic". A "/" does not count.
size_t LastDelimiter(std::wstring_view path) { return path.find_last_of(L"\\:"); }

}  // namespace

std::wstring WithTrailingBackslash(std::wstring_view folder) {
  std::wstring result(folder);
  if (result.empty() || result.back() != L'\\') result += L'\\';
  return result;
}

std::wstring WithoutTrailingBackslash(std::wstring_view folder) {
  std::wstring path(folder);
  while (path.size() > 1 && path.back() == L'\\' && path[path.size() - 2] != L':') path.pop_back();
  return path;
}

bool IsFullPath(std::wstring_view path) {
  auto delimiter = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  if (path.size() >= 2 && delimiter(path[0]) && delimiter(path[1])) return true;
  return path.size() >= 3 && path[1] == L':' && delimiter(path[2]) &&
         ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

std::wstring DeployWorkingFolder(std::wstring_view temp) {
  return WithTrailingBackslash(temp) + std::wstring(kWorkingFolderName);
}

std::wstring FileNameOf(std::wstring_view path) {
  const size_t at = LastDelimiter(path);
  return std::wstring(at == std::wstring_view::npos ? path : path.substr(at + 1));
}

std::wstring FolderOf(std::wstring_view path) {
  const size_t at = LastDelimiter(path);
  return at == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, at + 1));
}

std::wstring BaseNameOf(std::wstring_view fileName) {
  // The first dot is meant, not the last: "shop.2024.lic" gives "shop", so it shares its first
  // report name with "shop.lic".
  const size_t dot = fileName.find(L'.');
  return dot == std::wstring_view::npos ? std::wstring() : std::wstring(fileName.substr(0, dot));
}

bool IsLicenceCopyName(std::wstring_view fileName) {
  // "java. " is compared as "java", the name Windows would really use.
  const size_t end = fileName.find_last_not_of(L". ");
  if (end == std::wstring_view::npos) return false;
  const std::wstring_view kept = fileName.substr(0, end + 1);
  for (const std::wstring_view tools : kToolFolderNames)
    if (SameFileName(kept, tools)) return false;
  return true;
}

std::wstring ReportFilePath(std::wstring_view licencePath) {
  return WithTrailingBackslash(FolderOf(licencePath)) + BaseNameOf(FileNameOf(licencePath)) +
         std::wstring(kReportSuffix) + L".txt";
}

namespace {

bool HoldsPath(const std::vector<std::wstring>& paths, const std::wstring& path) {
  for (const std::wstring& p : paths)
    if (SameFileName(p, path)) return true;
  return false;
}

}  // namespace

std::wstring RunReportFilePath(std::wstring_view licencePath, const std::vector<std::wstring>& written,
                               const std::vector<std::wstring>& onlyNamesLater) {
  const std::wstring first = ReportFilePath(licencePath), second = SecondReportFilePath(licencePath);
  // Take "shop.2024.lic" before "shop.lic": the later one can use only "shop_DECODE_INFO.txt", so
  // the earlier one moves to "shop.2024_DECODE_INFO.txt". It does not give way when that second
  // name is already written.
  const bool yields =
      !SameFileName(first, second) && HoldsPath(onlyNamesLater, first) && !HoldsPath(written, second);
  if (!HoldsPath(written, first) && !yields) return first;
  // Giving way requires a free second name, so the empty result comes only when both names are
  // written.
  return HoldsPath(written, second) ? std::wstring() : second;
}

std::wstring OnlyReportFilePath(std::wstring_view licencePath) {
  std::wstring first = ReportFilePath(licencePath);
  return SameFileName(first, SecondReportFilePath(licencePath)) ? first : std::wstring();
}

std::wstring SecondReportFilePath(std::wstring_view licencePath) {
  const std::wstring name = FileNameOf(licencePath);
  // Without a dot, rfind gives npos and substr keeps the whole name, so "shop" still gives
  // "shop_DECODE_INFO.txt".
  return WithTrailingBackslash(FolderOf(licencePath)) + name.substr(0, name.rfind(L'.')) +
         std::wstring(kReportSuffix) + L".txt";
}

std::wstring ProposedFolder(std::wstring_view licencePath) {
  const size_t at = LastDelimiter(licencePath);
  if (at == std::wstring_view::npos) return {};
  // "C:\keys\shop.lic" gives "C:\keys", but "C:\shop.lic" gives "C:\", because "C:" alone would
  // mean the drive's current folder.
  const bool ordinaryFolder =
      licencePath[at] == L'\\' && at > 0 && licencePath[at - 1] != L'\\' && licencePath[at - 1] != L':';
  return std::wstring(licencePath.substr(0, ordinaryFolder ? at : at + 1));
}

std::wstring ProposedReportName(std::wstring_view licencePath) {
  return BaseNameOf(FileNameOf(licencePath)) + std::wstring(kReportSuffix);
}

namespace {

// Delimiters as one "\", "/" taken for "\", none at the end.
std::wstring OneDelimiterEach(std::wstring_view path) {
  std::wstring out;
  for (const wchar_t c : path) {
    const wchar_t d = c == L'/' ? L'\\' : c;
    if (d == L'\\' && !out.empty() && out.back() == L'\\') continue;
    out += d;
  }
  while (!out.empty() && out.back() == L'\\') out.pop_back();
  return out;
}

}  // namespace

std::wstring ThroughSysnative(std::wstring_view path, std::wstring_view windowsFolder) {
  constexpr std::wstring_view kLong = L"\\\\?\\";
  // Set aside first, since merging delimiters would turn "\\?\" into "\?\".
  const std::wstring_view prefix = path.starts_with(kLong) ? kLong : std::wstring_view();
  const std::wstring rest = OneDelimiterEach(path.substr(prefix.size()));
  const std::wstring system = OneDelimiterEach(windowsFolder) + L"\\System32";
  // The character after the match must be a delimiter, or "C:\Windows\System32x" would pass as
  // System32. The size test comes before it so that the index is valid.
  if (windowsFolder.empty() || rest.size() < system.size() ||
      !SameFileName(std::wstring_view(rest).substr(0, system.size()), system) ||
      (rest.size() > system.size() && rest[system.size()] != L'\\'))
    return std::wstring(path);
  std::wstring through(prefix);
  // "C:/Windows/system32//a.lic" becomes "C:\Windows\Sysnative\a.lic": the tail is taken from the
  // tidied path, starting with its delimiter.
  through.append(OneDelimiterEach(windowsFolder)).append(L"\\Sysnative").append(rest, system.size());
  // OneDelimiterEach dropped the final delimiter, so it is put back.
  if (path.ends_with(L'\\') || path.ends_with(L'/')) through.push_back(L'\\');
  return through;
}

bool IsDeviceName(std::wstring_view fileName) {
  // Cut at the first dot and then trimmed, so "nul .tar.gz" is tested as "nul".
  std::wstring_view base = fileName.substr(0, fileName.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
  std::wstring upper(base);
  for (wchar_t& c : upper)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 0x20);
  for (const std::wstring_view device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
    if (upper == device) return true;
  // The exact length keeps "COM10" an ordinary name; "COM0" is one too, as 0 is not among the
  // digits below.
  if (upper.size() != 4 || !(upper.starts_with(L"COM") || upper.starts_with(L"LPT"))) return false;
  return std::wstring_view(L"123456789\u00B9\u00B2\u00B3").find(upper[3]) != std::wstring_view::npos;
}

bool IsPlainFullPath(const std::wstring& path) {
  // IsFullPath must pass before the indexing below: it ensures two characters, and three for a
  // drive path.
  if (path.size() > kMaxPathLength || !HoldsOnlyPathCharacters(path) || !IsFullPath(path)) return false;
  if (IsDeviceName(FileNameOf(path))) return false;
  // Backslashes only: a drive's root, or a share's server, never a device ("\\.\") or a third "\".
  if (path[1] == L':') return path[2] == L'\\';
  // Only "." needs a test here, because the "?" of "\\?\" was already refused as a character.
  return path[0] == L'\\' && path[1] == L'\\' && path.size() >= 3 && path[2] != L'\\' && path[2] != L'.';
}

}  // namespace orv
