/*
 * Builds the fixed Russian wording of the licence report and of the version report around values
 * the caller supplies. Values are inserted as given, without checks or trimming, so grouping a PIN
 * or choosing a path is done beforehand. Callers supply the breaks between lines, with one
 * exception among the version lines.
 */
#include "Report.h"

#include "Text.h"

namespace orv {

// Breaks stand only between the paragraphs; the text itself ends without one.
std::wstring DecodingErrorText(std::wstring_view licenseFileName, std::wstring_view contactEmail) {
  const std::wstring crlf(kCrLf);
  return L"Ошибка декодирования файла лицензии - " + std::wstring(licenseFileName) + L" . . . " + crlf +
         crlf + crlf + L"   - Возможно Файл *.lic поврежден и в таком случае возможности " +
         L"считать информацию из него не возможно." + crlf + crlf +
         L"   - Возможно версии Ring, License-tools устарели с момента релиза " +
         L"программы. Необходимо написать на " + std::wstring(contactEmail) + L" с просьбой обновления.";
}

std::wstring PinLine(std::wstring_view groupedPin) {
  return L"Использованный PIN-код : " + std::wstring(groupedPin);
}

std::wstring RegistrationNumberLine(std::wstring_view registrationNumber) {
  return L"Регистрационный номер   : " + std::wstring(registrationNumber);
}

std::wstring AutoSaveLine(std::wstring_view reportPath) {
  return L"Автосохранение полученной информации в файл - " + std::wstring(reportPath);
}

std::wstring JavaVersionLine(std::wstring_view version) { return L"   Java - " + std::wstring(version); }
std::wstring RingVersionLine(std::wstring_view version) { return L"   Ring - " + std::wstring(version); }
// Unlike the Java and Ring lines, this one carries its own closing break, so a caller that adds
// another gets an empty line.
std::wstring ToolsVersionLine(std::wstring_view version) {
  return L"   LicenseTools - " + std::wstring(version) + std::wstring(kCrLf);
}

}  // namespace orv
