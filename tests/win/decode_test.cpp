// The decoding action over a working folder that holds the stand-in tools, with real child
// processes, real files and the ANSI code page of the test run.
#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "TestSupport.h"
#include "actions/DecodeLicense.h"
#include "core/Error.h"
#include "core/Report.h"

using namespace orv;
using namespace orv::test;

namespace {

// TEMP and ALLUSERSPROFILE of a scratch machine, with the tools deployed into TEMP\tmp-1voro.
struct Machine {
  explicit Machine(const std::wstring& tempName = L"Temp", bool tools = true)
      : temp(root / tempName), allUsers(root / L"ProgramData"), licences(root / L"Licences"),
        tempEnv(L"TEMP", temp.c_str()), allUsersEnv(L"ALLUSERSPROFILE", allUsers.c_str()) {
    MakeFolders(licences);
    if (tools) InstallStandinTools(WorkingFolder(), allUsers);
    else MakeFolders(WorkingFolder());
  }
  std::wstring WorkingFolder() const {
    std::wstring t = temp;
    while (!t.empty() && t.back() == L'\\') t.pop_back();
    return t + L"\\tmp-1voro\\";
  }
  std::wstring AddLicence(const std::wstring& sample, const std::wstring& as = L"") {
    const std::wstring path = licences + L"\\" + (as.empty() ? sample : as);
    CopyFileW(SourcePath(L"samples\\" + sample).c_str(), path.c_str(), FALSE);
    return path;
  }
  ScratchFolder root{L"decode"};
  std::wstring temp, allUsers, licences;
  ScopedEnv tempEnv, allUsersEnv;
};

struct DecodeRun {
  bool succeeded = false;
  int processed = 0;
  int enabled = 0;
  std::wstring paneAtProcessing = L"not called";
  TextReportPane pane;
};

DecodeRun Decode(const std::wstring& path, bool autoSave) {
  DecodeRun run;
  run.pane.AppendLine(L"earlier report");
  DecodeHooks hooks{[&] {
                      ++run.processed;
                      run.paneAtProcessing = run.pane.Text();
                    },
                    [&] { ++run.enabled; }};
  run.succeeded = DecodeLicense(path, autoSave, run.pane, hooks);
  return run;
}

std::wstring Report(const std::wstring& groupedPin, const std::wstring& number, const std::wstring& info) {
  return L"\r\n\r\n" + PinLine(groupedPin) + L"\r\n" + RegistrationNumberLine(number) + L"\r\n\r\n\r\n" + info +
         L"\r\n\r\n";
}

const std::wstring kShopInfo = ShopInfo();

}  // namespace

TEST(DecodeLicense, GoodSamplesGiveTheExactReportAndItsAutoSavedFile) {
  ASSERT_EQ(GetACP(), 1251u) << "the tests run with ANSI code page 1251";
  struct Case {
    std::wstring sample, grouped, number, info;
  } cases[] = {
      {L"shop.lic", L"123-456-789-012-345", L"8100123456", kShopInfo},
      {L"seven.lic", L"765-432-1", L"800012345",
       L"Регистрационная информация лицензии 7654321-800012345:\r\n"
       L"  Организация: ИП Петров Пётр Петрович\r\n"
       L"  Адрес: 190000, г. Санкт-Петербург, Невский пр., д. 28\r\n"
       L"  Продукт: 1С:Предприятие 8. Однопользовательская лицензия\r\n"
       L"  Дата получения: 01.09.2023\r\n"},
      {L"tiny.lic", L"987", L"4400000001",
       L"Регистрационная информация лицензии 987-4400000001:\r\n"
       L"  Организация: АО \"Север\"\r\n"
       L"  Продукт: 1С:Предприятие 8.3 КОРП. Лицензия на сервер\r\n"},
      {L"Лицензия 'Ромашка' (копия).v2.lic", L"111-222-333-444-555", L"8100654321",
       L"Регистрационная информация лицензии 111222333444555-8100654321:\r\n"
       L"  Организация: ООО \"Ромашка\" (филиал)\r\n"
       L"  Продукт: 1С:Предприятие 8 ПРОФ. Клиентская лицензия на 1 рабочее место\r\n"
       L"  Дата получения: 30.11.2025\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.sample));
    Machine machine;
    const std::wstring licence = machine.AddLicence(c.sample);
    const DecodeRun run = Decode(licence, true);

    const std::wstring pane = run.pane.Text();
    const std::wstring reportPath = machine.licences + L"\\" + c.sample.substr(0, c.sample.find(L'.')) +
                                    L"_DECODE_INFO.txt";
    const std::wstring report = Report(c.grouped, c.number, c.info);
    EXPECT_EQ(Utf8(pane), Utf8(report + AutoSaveLine(reportPath) + L"\r\n"));
    EXPECT_EQ(ReadBytes(reportPath), Cp1251(Utf8(report))) << "the file holds the report without the auto-save line";
    EXPECT_TRUE(run.succeeded);
    EXPECT_EQ(run.enabled, 1) << "SaveResult is enabled after a successful decode";
    EXPECT_EQ(run.processed, 1);
    EXPECT_EQ(run.paneAtProcessing, L"") << "messages are processed once, right after the clear";
    EXPECT_FALSE(Exists(machine.WorkingFolder() + c.sample)) << "the licence copy is deleted";
  }
}

TEST(DecodeLicense, CorruptSampleGivesTheErrorTextOnlyAndKeepsItsCopy) {
  Machine machine;
  const std::wstring licence = machine.AddLicence(L"broken.lic");
  const DecodeRun run = Decode(licence, true);
  EXPECT_EQ(Utf8(run.pane.Text()), Utf8(DecodingErrorText(L"broken.lic", settings::kContactEmail) + L"\r\n"));
  EXPECT_FALSE(run.succeeded);
  EXPECT_EQ(run.enabled, 0) << "SaveResult keeps its state";
  EXPECT_FALSE(Exists(machine.licences + L"\\broken_DECODE_INFO.txt")) << "nothing is saved";
  EXPECT_TRUE(Exists(machine.WorkingFolder() + L"broken.lic")) << "the copy stays until exit";

  // Until exit the broken copy stays in the folder, so a good licence now fails too.
  const DecodeRun next = Decode(machine.AddLicence(L"shop.lic"), false);
  EXPECT_FALSE(next.succeeded);
}

TEST(DecodeLicense, TempWithABlankAndATrailingBackslashStillReachesTheTools) {
  Machine machine(L"Temp Folder\\");
  const DecodeRun run = Decode(machine.AddLicence(L"shop.lic"), false);
  EXPECT_EQ(Utf8(run.pane.Text()), Utf8(Report(L"123-456-789-012-345", L"8100123456", kShopInfo)));
}

TEST(DecodeLicense, LicenceNamesWithBlanksAndQuotesReachInfoUnchanged) {
  Machine machine;
  const std::wstring licence = machine.licences + L"\\quoted.lic";
  WriteBytes(licence, "orvandel-standin-licence/1\npin: 12 \"3\\\" 4\nnumber: 5 \\\\ 6\nOwner: quoted\n");
  const DecodeRun run = Decode(licence, false);
  EXPECT_EQ(Utf8(run.pane.Text()),
            Utf8(Report(L"12 -\"3\\-\" 4", L"5 \\\\ 6",
                        L"Регистрационная информация лицензии 12 \"3\\\" 4-5 \\\\ 6:\r\n  Owner: quoted\r\n")));
}

TEST(DecodeLicense, MissingToolsGiveEmptyOutputsAndCountAsSuccess) {
  Machine machine(L"Temp", /*tools=*/false);
  const std::wstring licence = machine.AddLicence(L"tiny.lic", L"nodot");
  const DecodeRun run = Decode(licence, true);
  const std::wstring report = Report(L"", L"", L"");
  EXPECT_TRUE(run.succeeded);
  EXPECT_EQ(run.enabled, 1);
  EXPECT_EQ(ReadBytes(machine.licences + L"\\_DECODE_INFO.txt"), Cp1251(Utf8(report)))
      << "a name without a dot gives _DECODE_INFO.txt";
  EXPECT_EQ(Utf8(run.pane.Text()), Utf8(report + AutoSaveLine(machine.licences + L"\\_DECODE_INFO.txt") + L"\r\n"));
}

TEST(DecodeLicense, AReportThatCannotBeSavedRaisesTheCreateErrorAfterEnablingSave) {
  Machine machine;
  const std::wstring licence = machine.AddLicence(L"seven.lic");
  // A folder in the way of the report file makes its creation fail.
  CreateDirectoryW((machine.licences + L"\\seven_DECODE_INFO.txt").c_str(), nullptr);
  TextReportPane pane;
  int enabled = 0;
  try {
    DecodeLicense(licence, true, pane, {[] {}, [&] { ++enabled; }});
    FAIL() << "the save must fail";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(Utf8(e.Message()).rfind("Cannot create file \"" + Utf8(machine.licences) + "\\seven_DECODE_INFO.txt\". ", 0), 0u)
        << Utf8(e.Message());
    EXPECT_GT(e.Message().size(), machine.licences.size() + 45) << "the system's reason follows";
  }
  EXPECT_EQ(enabled, 1) << "SaveResult stays enabled";
  EXPECT_EQ(pane.Text().find(AutoSaveLine(L"")), std::wstring::npos) << "no auto-save line after a failed save";
  EXPECT_NE(pane.Text().find(L"7654321-800012345"), std::wstring::npos) << "the report stays in the pane";
}
