#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ToolOutput.h"

namespace orv {

// One licence of a run as the overview and the table show it.
struct OverviewEntry {
  std::wstring path;                     // the licence file's full path
  std::optional<LicenseName> decoded;    // empty when the tools could not read it
  std::wstring reportPath;               // the auto-saved report, empty when none was written
  std::wstring saveError;                // why the report was not saved, empty otherwise
  std::wstring readError;                // why the tools could not read it (ReadFailureText)
  std::optional<std::wstring> repeatOf;  // the earlier file of the run holding the same licence
};

// A licence the tools read whose report was not saved: it counts as failed.
inline constexpr wchar_t kDecodedNotSaved[] = L"декодирован, отчёт не сохранён";

// Marks every decoded licence whose PIN and registration number an earlier one of the run
// already had, with the first such file's path: one licence kept in several places at once
// can become unusable.
void MarkRepeats(std::vector<OverviewEntry>& entries);

// Whether the licences lie in more than one folder (compared ignoring case).
bool CoversSeveralFolders(const std::vector<OverviewEntry>& entries);

// A folder of the run that could not be listed, with the system's reason.
struct UnreadableFolder {
  std::wstring path;
  std::wstring reason;
};

// One overview line: the file's name, or its full path when the run covers several folders.
std::wstring OverviewLineOf(const OverviewEntry& entry, bool fullPath);
std::wstring UnreadableFolderLine(const UnreadableFolder& folder);

// The heading and a line per licence, then a line per folder that could not be read.
std::wstring RunOverviewText(const std::vector<OverviewEntry>& entries,
                             const std::vector<UnreadableFolder>& unreadable);

// The table for spreadsheets: UTF-8 with a byte-order mark, CR LF after every row, fields
// joined by `separator` and quoted as RFC 4180 asks when they hold it, a quote or a break.
// A field that begins with "=", "+", "-", "@", a tab or a CR gets a "'" in front, so that no
// spreadsheet evaluates it.
std::string CsvTable(const std::vector<std::vector<std::wstring>>& rows, std::wstring_view separator);
std::vector<std::wstring> CsvHeader();
std::vector<std::wstring> CsvRowOf(std::wstring_view computer, const OverviewEntry& entry);

// UTF-8 bytes of a text (UTF-16 pairs joined; a lone surrogate becomes U+FFFD).
std::string ToUtf8(std::wstring_view text);

}  // namespace orv
