/*
 * Picks single values out of the text that command-line tools print, by searching for fixed
 * markers. The functions keep no state and can be chained: the name cut from a listing has the
 * form that the split into PIN and number takes, and a PIN can then be grouped for display. A
 * missing marker leads to an empty or unsplit result, not to an exception.
 */
#include "ToolOutput.h"

#include "Text.h"

namespace orv {

bool ReportsDecodingError(std::wstring_view listOutput) {
  return listOutput.find(L"Ошибка") != std::wstring_view::npos;
}

bool GivesRegistrationInfo(std::wstring_view infoOutput) {
  return !TrimControl(infoOutput).empty() && !ReportsDecodingError(infoOutput);
}

std::wstring LicenseNameFrom(std::wstring_view listOutput) {
  const size_t paren = listOutput.find(L'(');
  if (paren == std::wstring_view::npos) return {};
  return TrimControl(listOutput.substr(0, paren));
}

LicenseName SplitLicenseName(std::wstring_view licenseName) {
  // Later dashes stay in the number: "123-45-6" gives "123" and "45-6".
  const size_t dash = licenseName.find(L'-');
  if (dash == std::wstring_view::npos) return {L"", std::wstring(licenseName)};
  return {std::wstring(licenseName.substr(0, dash)), std::wstring(licenseName.substr(dash + 1))};
}

std::wstring GroupPin(std::wstring_view pin) {
  std::wstring grouped;
  for (size_t i = 0; i < pin.size(); ++i) {
    grouped += pin[i];
    // The second condition prevents a dash at the end: "123456" becomes "123-456", "1234567"
    // becomes "123-456-7".
    if ((i + 1) % 3 == 0 && i + 1 < pin.size()) grouped += L'-';
  }
  return grouped;
}

std::wstring JavaVersionFrom(std::wstring_view javaOutput) {
  const size_t open = javaOutput.find(L'"');
  if (open == std::wstring_view::npos) return {};
  const size_t close = javaOutput.find(L'"', open + 1);
  if (close == std::wstring_view::npos) return {};
  return std::wstring(javaOutput.substr(open + 1, close - open - 1));
}

std::wstring RingVersionFrom(std::wstring_view versionOutput) { return TrimControl(versionOutput); }

std::wstring ToolsVersionFrom(std::wstring_view helpOutput) {
  std::wstring_view rest = helpOutput;
  if (const size_t at = rest.find(L"license@"); at != std::wstring_view::npos) rest.remove_prefix(at + 1);
  if (const size_t at = rest.find(L'@'); at != std::wstring_view::npos) rest.remove_prefix(at + 1);
  const size_t colon = rest.find(L':');
  if (colon == std::wstring_view::npos) return {};
  return std::wstring(rest.substr(0, colon));
}

}  // namespace orv
