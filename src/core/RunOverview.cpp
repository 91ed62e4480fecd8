/*
 * Sums up a run over licence files twice, as text for reading and as a CSV table for a
 * spreadsheet. Both draw on the same entries: a decoded entry shows its numbers and any saving
 * error, another shows its reading error. MarkRepeats has to run before either output, since both
 * merely print the link it stores. The table is assembled as wide text and converted to UTF-8 in
 * one go at the end.
 */
#include "RunOverview.h"

#include "Paths.h"
#include "Text.h"

namespace orv {
namespace {

bool NeedsQuotes(std::wstring_view field, std::wstring_view separator) {
  // An empty separator would be found in any field and quote them all, hence the guard.
  return (!separator.empty() && field.find(separator) != std::wstring_view::npos) ||
         field.find_first_of(L"\"\r\n") != std::wstring_view::npos;
}

// A spreadsheet takes a cell that begins with one of these for a formula, which a licence's
// file or folder name may carry from a shared folder: the quote keeps it text.
bool ReadsAsFormula(std::wstring_view field) {
  return !field.empty() && std::wstring_view(L"=+-@\t\r").find(field.front()) != std::wstring_view::npos;
}

std::wstring CsvField(std::wstring_view field, std::wstring_view separator) {
  // The apostrophe goes in before the quoting test, so it ends up inside the quotes: =1;2 with the
  // separator ; becomes "'=1;2".
  const std::wstring text = ReadsAsFormula(field) ? L"'" + std::wstring(field) : std::wstring(field);
  if (!NeedsQuotes(text, separator)) return text;
  return L"\"" + ReplaceAll(text, L"\"", L"\"\"") + L"\"";
}

// Expects a code point no higher than 0x10FFFF and no surrogate, which ToUtf8 ensures. For
// example, U+0416 falls in the two-byte range and gives D0 96.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsHigh(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

void MarkRepeats(std::vector<OverviewEntry>& entries) {
  for (size_t i = 0; i < entries.size(); ++i) {
    // Clearing the old mark lets the function run again on a changed list.
    entries[i].repeatOf.reset();
    if (!entries[i].decoded) continue;
    // The search starts at the front, so each repeat names the first file with that licence: if
    // entries 1, 3 and 5 match, both 3 and 5 point to 1. PIN and registration number must both
    // agree.
    for (size_t j = 0; j < i; ++j) {
      const auto& earlier = entries[j].decoded;
      if (earlier && earlier->pin == entries[i].decoded->pin &&
          earlier->registrationNumber == entries[i].decoded->registrationNumber) {
        entries[i].repeatOf = entries[j].path;
        break;
      }
    }
  }
}

// Comparing with the first entry is enough, since one different folder settles it. An empty list
// never enters the loop, so front() is not called on it.
bool CoversSeveralFolders(const std::vector<OverviewEntry>& entries) {
  for (const OverviewEntry& entry : entries)
    if (!SameFileName(FolderOf(entry.path), FolderOf(entries.front().path))) return true;
  return false;
}

std::wstring OverviewLineOf(const OverviewEntry& entry, bool fullPath) {
  std::wstring line = L"   " + (fullPath ? entry.path : FileNameOf(entry.path));
  if (!entry.decoded)
    return line + L" - не декодирован" + (entry.readError.empty() ? L"" : L": " + entry.readError);
  line += L" - PIN-код " + GroupPin(entry.decoded->pin) + L", регистрационный номер " +
          entry.decoded->registrationNumber;
  if (!entry.saveError.empty()) line += L"; " + std::wstring(kDecodedNotSaved) + L": " + entry.saveError;
  if (entry.repeatOf) line += L"; повтор: та же лицензия в файле " + *entry.repeatOf;
  return line;
}

std::wstring UnreadableFolderLine(const UnreadableFolder& folder) {
  return L"   Папка " + folder.path + L" недоступна: " + folder.reason;
}

std::wstring RunOverviewText(const std::vector<OverviewEntry>& entries,
                             const std::vector<UnreadableFolder>& unreadable) {
  const bool fullPath = !entries.empty() && CoversSeveralFolders(entries);
  // Breaks go before each line, so the text starts with one and ends without.
  std::wstring text =
      std::wstring(kCrLf) + L"Итог по файлам лицензий (" + std::to_wstring(entries.size()) + L"):";
  for (const OverviewEntry& entry : entries) text += std::wstring(kCrLf) + OverviewLineOf(entry, fullPath);
  for (const UnreadableFolder& folder : unreadable)
    text += std::wstring(kCrLf) + UnreadableFolderLine(folder);
  return text;
}

std::vector<std::wstring> CsvHeader() {
  return {L"Компьютер", L"Папка",       L"Файл",   L"PIN-код", L"Регистрационный номер",
          L"Результат", L"Файл отчёта", L"Повтор", L"Причина"};
}

// The cells must keep the order and number of CsvHeader's columns, as nothing checks that they
// agree. The last one holds the saving error of a decoded file and the reading error of any other.
std::vector<std::wstring> CsvRowOf(std::wstring_view computer, const OverviewEntry& entry) {
  return {std::wstring(computer),
          ProposedFolder(entry.path),
          FileNameOf(entry.path),
          entry.decoded ? GroupPin(entry.decoded->pin) : L"",
          entry.decoded ? entry.decoded->registrationNumber : L"",
          !entry.decoded            ? L"не декодирован"
          : entry.saveError.empty() ? L"декодирован"
                                    : kDecodedNotSaved,
          entry.reportPath,
          entry.repeatOf.value_or(L""),
          entry.decoded ? entry.saveError : entry.readError};
}

std::string CsvTable(const std::vector<std::vector<std::wstring>>& rows, std::wstring_view separator) {
  std::wstring text;
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (i > 0) text += separator;
      text += CsvField(row[i], separator);
    }
    text += kCrLf;
  }
  // The byte order mark tells a spreadsheet that the table is UTF-8; ToUtf8 adds none itself.
  return "\xEF\xBB\xBF" + ToUtf8(text);
}

std::string ToUtf8(std::wstring_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = static_cast<char32_t>(text[i]);
    // Joins a UTF-16 pair into one code point and steps over its second half: D83D DE00 gives
    // 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (IsHigh(c) && i + 1 < text.size() && IsLow(static_cast<char32_t>(text[i + 1])))
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[++i]) - 0xDC00);
    else if (IsHigh(c) || IsLow(c) || c > 0x10FFFF)
      c = 0xFFFD;
    AppendUtf8(out, c);
  }
  return out;
}

}  // namespace orv
