/*
 * Fixes the exact wording, spacing and line breaks of the report's lines by comparing each text
 * function's result with a literal.
 */
#include <gtest/gtest.h>

#include "core/Report.h"

using namespace orv;

// The file name and the address are put into the text at one place each; the line breaks are CR
// LF, and none follows the last line.
TEST(ReportText, DecodingErrorTextIsTheTwelvePieces) {
  EXPECT_EQ(DecodingErrorText(L"bad.lic", L"me@example.org"),
            L"Ошибка декодирования файла лицензии - bad.lic . . . \r\n\r\n\r\n"
            L"   - Возможно Файл *.lic поврежден и в таком случае возможности считать информацию из него не "
            L"возможно.\r\n\r\n"
            L"   - Возможно версии Ring, License-tools устарели с момента релиза программы. "
            L"Необходимо написать на me@example.org с просьбой обновления.");
}

TEST(ReportText, LabelledLines) {
  EXPECT_EQ(PinLine(L"123-456"), L"Использованный PIN-код : 123-456");
  // An empty value still gives the label with its trailing blank, so a missing number leaves the
  // line in place.
  EXPECT_EQ(RegistrationNumberLine(L""), L"Регистрационный номер   : ");
  EXPECT_EQ(AutoSaveLine(L"C:\\a_DECODE_INFO.txt"),
            L"Автосохранение полученной информации в файл - C:\\a_DECODE_INFO.txt");
  EXPECT_EQ(JavaVersionLine(L""), L"   Java - ");
  EXPECT_EQ(RingVersionLine(L"0.17.0"), L"   Ring - 0.17.0");
  EXPECT_EQ(ToolsVersionLine(L"0.12.0-3"), L"   LicenseTools - 0.12.0-3\r\n") << "an empty line must follow";
}
