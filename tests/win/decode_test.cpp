// The decoding action over a working folder that holds the stand-in tools, with real child
// processes, real files and the ANSI code page of the test run.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "BuildSettings.h"
#include "TestHost.h"
#include "TestSupport.h"
#include "actions/DecodeLicense.h"
#include "actions/LicenceRun.h"
#include "core/Error.h"
#include "core/Paths.h"
#include "core/Report.h"
#include "system/AnsiPaths.h"

using namespace orv;
using namespace orv::test;

namespace {

// TEMP and ALLUSERSPROFILE of a scratch machine, with the tools deployed into TEMP\tmp-1voro.
struct Machine {
  // With `tools` false the working folder is still made but stays empty, so the licence can be
  // copied and the decode fails only at the start of a tool.
  explicit Machine(const std::wstring& tempName = L"Temp", bool tools = true)
      : temp(root / tempName),
        allUsers(root / L"ProgramData"),
        licences(root / L"Licences"),
        tempEnv(L"TEMP", temp.c_str()),
        allUsersEnv(L"ALLUSERSPROFILE", allUsers.c_str()) {
    MakeFolders(licences);
    if (tools)
      InstallStandinTools(WorkingFolder(), allUsers);
    else
      MakeFolders(WorkingFolder());
  }
  std::wstring WorkingFolder() const {
    // All trailing backslashes go before the folder name is added: `...\Temp Folder\` gives
    // `...\Temp Folder\tmp-1voro\`. This path is formed without ToolsWorkingFolder, so if the two
    // disagree the decode finds no tools.
    std::wstring t = temp;
    while (!t.empty() && t.back() == L'\\') t.pop_back();
    return t + L"\\tmp-1voro\\";
  }
  // As the window forms it from the temporary folder kept at start-up.
  ToolsAccess Tools(const CommandLimits& limits = {}) const {
    return {ToolsWorkingFolder(WithTrailingBackslash(temp)), limits};
  }
  std::wstring AddLicence(const std::wstring& sample, const std::wstring& as = L"") {
    const std::wstring path = licences + L"\\" + (as.empty() ? sample : as);
    CopyFileW(SourcePath(L"samples\\" + sample).c_str(), path.c_str(), FALSE);
    return path;
  }
  // Members are built in this order and destroyed in reverse. The paths need `root` and the
  // variables need the paths; at the end the old TEMP and ALLUSERSPROFILE are back before the
  // scratch folder is removed.
  ScratchFolder root{L"decode"};
  std::wstring temp, allUsers, licences;
  ScopedEnv tempEnv, allUsersEnv;
};

// One decode as the window runs it; `duringProcessing` acts as a click handled in the
// decode's message processing.
struct DecodeRun {
  // The whole decode happens inside the constructor, so the object holds a finished result. An
  // error raised by DecodeLicense leaves the constructor and no object remains to look at, so a
  // test that expects an error calls DecodeLicense with a TestHost of its own.
  DecodeRun(const Machine& machine, const std::wstring& path, bool autoSave, const CommandLimits& limits = {},
            std::function<void(TestHost&)> duringProcessing = {}) {
    host.chosen = path;
    host.autoSave = autoSave;
    // This line tells a cleared pane from one left alone: it is gone once a decode has begun and
    // still there when DecodeLicense returns early.
    host.pane.AppendLine(L"earlier report");
    if (duringProcessing) host.duringProcessing = [this, duringProcessing] { duringProcessing(host); };
    succeeded = DecodeLicense(host, machine.Tools(limits));
  }
  TestHost host;
  const TextReportPane& pane = host.pane;
  bool succeeded = false;
};

// After the number, one CR LF ends its line and two more leave two empty lines. The info texts
// written out in this file end with CR LF themselves, so the closing pair leaves two empty lines
// after them as well.
std::wstring Report(const std::wstring& groupedPin, const std::wstring& number, const std::wstring& info) {
  return L"\r\n\r\n" + PinLine(groupedPin) + L"\r\n" + RegistrationNumberLine(number) + L"\r\n\r\n\r\n" +
         info + L"\r\n\r\n";
}

const std::wstring kShopInfo = ShopInfo();

}  // namespace

TEST(DecodeLicense, GoodSamplesGiveTheExactReportAndItsAutoSavedFile) {
  // The file bytes are compared with Cp1251(), and later tests need names that the code page
  // cannot write. A failed ASSERT ends this test alone; the others still run, and their failures
  // may then have the same cause.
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
    const DecodeRun run(machine, licence, true);

    const std::wstring pane = run.pane.Text();
    // The name is cut at its first dot, not its last: `Лицензия 'Ромашка' (копия).v2.lic` gives
    // `Лицензия 'Ромашка' (копия)_DECODE_INFO.txt`. It is formed here by hand, so the test does
    // not lean on ReportFilePath.
    const std::wstring reportPath =
        machine.licences + L"\\" + c.sample.substr(0, c.sample.find(L'.')) + L"_DECODE_INFO.txt";
    const std::wstring report = Report(c.grouped, c.number, c.info);
    EXPECT_EQ(Utf8(pane), Utf8(report + AutoSaveLine(reportPath) + L"\r\n"));
    EXPECT_EQ(ReadBytes(reportPath), Cp1251(Utf8(report)))
        << "the file holds the report without the auto-save line";
    EXPECT_TRUE(run.succeeded);
    EXPECT_EQ(run.host.completed, 1) << "SaveResult is enabled after a successful decode";
    EXPECT_EQ(run.host.processed, 1);
    EXPECT_EQ(run.host.paneAtProcessing, L"") << "messages are processed once, right after the clear";
    EXPECT_FALSE(Exists(machine.WorkingFolder() + c.sample)) << "the licence copy is deleted";
  }
}

TEST(DecodeLicense, EachDecodeSeesOnlyItsOwnLicenceWhateverWasLeftBefore) {
  // One machine serves all the steps, so whatever a step leaves in the working folder meets the
  // next one. The order of the steps is therefore part of the test: a good licence follows the
  // corrupt one, and another follows the read-only one.
  Machine machine;
  struct Step {
    const char* label;
    std::wstring sample;
    bool readOnly, strayCopyBefore;
    std::wstring grouped, number;  // empty: the decode fails
  } steps[] = {
      {"a corrupt licence fails", L"broken.lic", false, false, L"", L""},
      {"the good one after it is read", L"shop.lic", false, false, L"123-456-789-012-345", L"8100123456"},
      {"a read-only licence", L"seven.lic", true, false, L"765-432-1", L"800012345"},
      {"the next one after it is its own", L"tiny.lic", false, false, L"987", L"4400000001"},
      {"a read-only copy left by another cause", L"seven.lic", false, true, L"765-432-1", L"800012345"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.label);
    const std::wstring licence = machine.AddLicence(step.sample);
    if (step.readOnly) SetFileAttributesW(licence.c_str(), FILE_ATTRIBUTE_READONLY);
    // The stray file holds shop.lic under a name that sorts before seven.lic. If it survived and
    // the tools took the first licence they found, the report would show 123-456-789-012-345
    // instead of 765-432-1. Read-only makes a plain DeleteFileW fail on it.
    if (step.strayCopyBefore) {
      const std::wstring stray = machine.WorkingFolder() + L"a-first.lic";
      CopyFileW(SourcePath(L"samples\\shop.lic").c_str(), stray.c_str(), FALSE);
      SetFileAttributesW(stray.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    }
    const DecodeRun run(machine, licence, false);
    const std::wstring pane = run.pane.Text();
    if (step.grouped.empty()) {
      EXPECT_FALSE(run.succeeded);
      EXPECT_EQ(Utf8(pane), Utf8(DecodingErrorText(step.sample, settings::kContactEmail) +
                                 L"\r\nПричина: команда license list завершилась с кодом 1.\r\n"));
    } else {
      EXPECT_TRUE(run.succeeded);
      EXPECT_EQ(Utf8(pane.substr(0, pane.find(L"Регистрационная информация"))),
                Utf8(L"\r\n\r\n" + PinLine(step.grouped) + L"\r\n" + RegistrationNumberLine(step.number) +
                     L"\r\n\r\n\r\n"))
          << "the report is this licence's own";
      // The info text writes the PIN without hyphens, so only the first group can be searched for
      // in both forms: 765-432-1 and 7654321 share "765".
      EXPECT_NE(pane.find(L"лицензии " + step.grouped.substr(0, 3)), std::wstring::npos) << Utf8(pane);
    }
    EXPECT_TRUE(FilesAt(machine.WorkingFolder()).empty()) << "no licence copy outlives its decode";
    // seven.lic, made read-only in the third step, is copied to this same path in the fifth, and
    // CopyFileW refuses to replace a read-only file.
    SetFileAttributesW(licence.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST(DecodeLicense, NothingDecodedIsAFailureThatKeepsTheEarlierReportFile) {
  using namespace std::chrono_literals;
  struct Case {
    const char* label;
    std::wstring cause;                             // said after the decoding error text
    std::function<std::wstring(Machine&)> arrange;  // gives the licence path
    // A time limit, then an output cap; {} keeps the defaults. The two cap cases differ in the
    // number alone: 20 already stops the list command, while 200 lets the list through and stops
    // the longer info output.
    CommandLimits limits;
    bool tools = true;
  } cases[] = {
      {"the tools are missing",
       L"команда license list не запустилась",
       [](Machine& m) { return m.AddLicence(L"shop.lic"); },
       {},
       false},
      {"ring cannot load: its boot jar is gone",
       L"команда license list завершилась с кодом 1",
       [](Machine& m) {
         DeleteFileW((m.WorkingFolder() + L"ring\\lib\\boot\\com.e1c.ring.cli.boot-0.17.0-1.jar").c_str());
         return m.AddLicence(L"shop.lic");
       },
       {}},
      {"Java cannot start: java.exe is no program",
       L"команда license list не запустилась",
       [](Machine& m) {
         // The file is there but is no executable image, so the process cannot be created. The
         // cause is then a failed start, not an exit code as with the missing jar.
         WriteBytes(m.WorkingFolder() + L"java\\bin\\java.exe", "not a program");
         return m.AddLicence(L"shop.lic");
       },
       {}},
      {"the tools print nothing",
       L"команда license list не назвала лицензию",
       [](Machine& m) {
         CopyFileW(HelperExe(L"emit").c_str(), (m.WorkingFolder() + L"java\\bin\\java.exe").c_str(), FALSE);
         return m.AddLicence(L"shop.lic");
       },
       {}},
      {"the list command runs into the time limit",
       L"команда license list прервана: истекло время",
       [](Machine& m) {
         // The tools inherit this variable from the test process. A delay of 4000 ms is well past
         // this case's limit of 1 s, so the list command is stopped before it can answer.
         SetEnvironmentVariableW(L"ORVANDEL_STANDIN_DELAY_MS", L"4000");
         return m.AddLicence(L"shop.lic");
       },
       {1s}},
      {"license info fails as a Java launcher does: English text and exit code 1, no \"Ошибка\"",
       L"команда license info завершилась с кодом 1",
       [](Machine& m) {
         SetEnvironmentVariableW(L"ORVANDEL_STANDIN_INFO_FAILS", L"1");
         return m.AddLicence(L"shop.lic");
       },
       {}},
      {"license list prints its usual output, then ends with exit code 1",
       L"команда license list завершилась с кодом 1",
       [](Machine& m) {
         // The output alone would be enough to name the licence; the exit code has to outweigh it.
         SetEnvironmentVariableW(L"ORVANDEL_STANDIN_LIST_FAILS", L"1");
         return m.AddLicence(L"shop.lic");
       },
       {}},
      {"the list output passes the cap",
       L"команда license list прервана: слишком длинный вывод",
       [](Machine& m) { return m.AddLicence(L"shop.lic"); },
       {10s, 20}},
      {"only the info output passes the cap",
       L"команда license info прервана: слишком длинный вывод",
       [](Machine& m) { return m.AddLicence(L"shop.lic"); },
       {10s, 200}},
      {"the licence was deleted after Open",
       L"файл не скопирован в папку инструментов",
       [](Machine& m) { return m.licences + L"\\gone.lic"; },
       {}},
      {"license info fails: its name holds what the ANSI code page cannot carry",
       L"команда license info завершилась с кодом 1",
       [](Machine& m) {
         const std::wstring path = m.licences + L"\\wide.lic";
         // The three bytes are the UTF-8 form of 日, which code page 1251 lacks. The list command
         // can still name the licence, so the failure comes one step later, at info. The literal
         // is split after \xA5 because a hex escape would otherwise take the digits 34 into
         // itself.
         WriteBytes(path,
                    "orvandel-standin-licence/1\npin: 12\xE6\x97\xA5"
                    "34\nnumber: 5\nOwner: x\n");
         return path;
       },
       {}},
      {"a name the copy cannot take: it ends in a dot",
       L"файл не скопирован в папку инструментов",
       [](Machine& m) {
         const std::wstring path = m.licences + L"\\dotted.lic.";
         // The `\\?\` prefix turns off the Win32 clean-up of names. Without it the trailing dot
         // would be dropped and the file made as dotted.lic, a name that copies without trouble.
         WriteBytes(L"\\\\?\\" + path, ReadBytes(SourcePath(L"samples\\shop.lic")));
         return path;
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Machine machine(L"Temp", c.tools);
    const std::wstring licence = c.arrange(machine);
    const std::wstring reportPath = ReportFilePath(licence);
    WriteBytes(reportPath, "the good report of an earlier run");
    const DecodeRun run(machine, licence, true, c.limits);
    // The cases set these switches without a ScopedEnv, so all three are cleared here whichever
    // was set. One left behind would reach the tools of the next case and make it fail for another
    // cause than its own.
    SetEnvironmentVariableW(L"ORVANDEL_STANDIN_DELAY_MS", nullptr);
    SetEnvironmentVariableW(L"ORVANDEL_STANDIN_INFO_FAILS", nullptr);
    SetEnvironmentVariableW(L"ORVANDEL_STANDIN_LIST_FAILS", nullptr);

    EXPECT_FALSE(run.succeeded);
    EXPECT_EQ(Utf8(run.pane.Text()), Utf8(DecodingErrorText(FileNameOf(licence), settings::kContactEmail) +
                                          L"\r\nПричина: " + c.cause + L".\r\n"))
        << "an empty licence name is the decoding error, and its cause follows";
    EXPECT_EQ(run.host.completed, 0) << "SaveResult keeps its state";
    EXPECT_EQ(ReadBytes(reportPath), "the good report of an earlier run") << "no report file is written";
    EXPECT_TRUE(FilesAt(machine.WorkingFolder()).empty()) << "the copy goes after a failure too";
  }
}

TEST(DecodeLicense, TheJavaOptionVariablesDoNotReachTheTools) {
  // A Java machine that sees either variable prints a "Picked up" line and takes the options over,
  // and the first one may change the encoding of its output. Both would spoil the exact report
  // compared below.
  const ScopedEnv tool(L"JAVA_TOOL_OPTIONS", L"-Dfile.encoding=UTF-8");
  const ScopedEnv options(L"_JAVA_OPTIONS", L"-Xmx64m (managed)");
  Machine machine;
  const DecodeRun run(machine, machine.AddLicence(L"shop.lic"), false);
  EXPECT_EQ(Utf8(run.pane.Text()), Utf8(Report(L"123-456-789-012-345", L"8100123456", kShopInfo)));
}

TEST(DecodeLicense, TheInputsAreReadAfterTheMessageProcessing) {
  Machine machine;
  const std::wstring shop = machine.AddLicence(L"shop.lic"), seven = machine.AddLicence(L"seven.lic");
  // A new Open and a click on the auto-save box, handled while the decode processes messages.
  const DecodeRun run(machine, shop, true, {}, [&](TestHost& host) {
    // The run began with shop.lic and the box ticked. Had DecodeLicense read either value before
    // the message processing, the report would be that of shop.lic, or a report file would appear,
    // which is why both file names are checked below.
    host.chosen = seven;
    host.autoSave = false;
  });
  EXPECT_TRUE(run.succeeded);
  EXPECT_NE(run.pane.Text().find(PinLine(L"765-432-1")), std::wstring::npos)
      << "the licence chosen last is decoded";
  EXPECT_EQ(run.pane.Text().find(AutoSaveLine(L"")), std::wstring::npos) << "the box as it was last set";
  EXPECT_FALSE(Exists(machine.licences + L"\\seven_DECODE_INFO.txt"));
  EXPECT_FALSE(Exists(machine.licences + L"\\shop_DECODE_INFO.txt"));
}

TEST(DecodeLicense, WithNoLicenceChosenItDoesNothing) {
  Machine machine;
  const DecodeRun run(machine, L"", true);
  EXPECT_FALSE(run.succeeded);
  EXPECT_EQ(run.host.processed, 0);
  EXPECT_EQ(run.host.completed, 0);
  EXPECT_EQ(run.pane.Text(), L"earlier report\r\n") << "the pane is left as it was";
  // This is the report name that is left when both the folder and the licence name are empty.
  EXPECT_FALSE(Exists(L"\\_DECODE_INFO.txt")) << "nothing is written at the root of the drive";
}

TEST(DecodeLicense, TempWithABlankAndATrailingBackslashStillReachesTheTools) {
  Machine machine(L"Temp Folder\\");
  const DecodeRun run(machine, machine.AddLicence(L"shop.lic"), false);
  EXPECT_EQ(Utf8(run.pane.Text()), Utf8(Report(L"123-456-789-012-345", L"8100123456", kShopInfo)));
}

TEST(DecodeLicense, PathsTheAnsiCodePageCannotWriteReachTheToolsInTheirShortForm) {
  struct Case {
    const char* label;
    std::wstring tempName, licenceName;
  } cases[] = {
      {"a TEMP folder outside code page 1251", L"Temp-日本", L"shop.lic"},
      {"a licence file name outside code page 1251", L"Temp", L"shop-日本.lic"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The drive has to give short (8.3) names, since without one such a path has no form that code
    // page 1251 can write. The short form is for the tools alone: the report is expected under the
    // long name, here `shop-日本_DECODE_INFO.txt`.
    Machine machine(c.tempName);
    const DecodeRun run(machine, machine.AddLicence(L"shop.lic", c.licenceName), true);
    const std::wstring reportPath = ReportFilePath(machine.licences + L"\\" + c.licenceName);
    EXPECT_EQ(Utf8(run.pane.Text()), Utf8(Report(L"123-456-789-012-345", L"8100123456", kShopInfo) +
                                          AutoSaveLine(reportPath) + L"\r\n"));
    EXPECT_TRUE(Exists(reportPath)) << "the report keeps the licence's own name";
  }
}

TEST(DecodeLicense, LicenceNamesWithBlanksAndQuotesReachInfoUnchanged) {
  Machine machine;
  const std::wstring licence = machine.licences + L"\\quoted.lic";
  WriteBytes(licence, "orvandel-standin-licence/1\npin: 12 \"3\\\" 4\nnumber: 5 \\\\ 6\nOwner: quoted\n");
  const DecodeRun run(machine, licence, false);
  // The PIN in the file is `12 "3\" 4`, and its blanks, quotes and backslash count as characters
  // when it is grouped by three: `12 `, `"3\` and `" 4` joined by hyphens. The info line shows the
  // name ungrouped, as info received it. A backslash right before a quote is the hard case,
  // because on a command line the pair would otherwise be read as a plain quote and the backslash
  // lost.
  EXPECT_EQ(
      Utf8(run.pane.Text()),
      Utf8(Report(L"12 -\"3\\-\" 4", L"5 \\\\ 6",
                  L"Регистрационная информация лицензии 12 \"3\\\" 4-5 \\\\ 6:\r\n  Owner: quoted\r\n")));
}

TEST(DecodeLicense, AReportThatCannotBeSavedRaisesTheCreateErrorAfterEnablingSave) {
  Machine machine;
  const std::wstring licence = machine.AddLicence(L"seven.lic");
  // A folder in the way of the report file makes its creation fail.
  CreateDirectoryW((machine.licences + L"\\seven_DECODE_INFO.txt").c_str(), nullptr);
  TestHost host;
  host.chosen = licence;
  const TextReportPane& pane = host.pane;
  const int& enabled = host.completed;
  try {
    DecodeLicense(host, machine.Tools());
    FAIL() << "the save must fail";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(Utf8(e.Message())
                  .rfind("Cannot create file \"" + Utf8(machine.licences) + "\\seven_DECODE_INFO.txt\". ", 0),
              0u)
        << Utf8(e.Message());
    // 45 is the length of the fixed text around the folder: 20 characters up to and including the
    // opening quote, 22 for `\seven_DECODE_INFO.txt` and 3 for the closing quote, dot and blank. A
    // longer message therefore has something after them.
    EXPECT_GT(e.Message().size(), machine.licences.size() + 45) << "the system's reason follows";
  }
  EXPECT_EQ(enabled, 1) << "SaveResult stays enabled";
  EXPECT_EQ(pane.Text().find(AutoSaveLine(L"")), std::wstring::npos)
      << "no auto-save line after a failed save";
  EXPECT_NE(pane.Text().find(L"7654321-800012345"), std::wstring::npos) << "the report stays in the pane";
}

TEST(DecodeLicense, APathThatNamesNoLicenceFileFailsAloneAndLeavesTheTools) {
  Machine machine;
  // The content is a good licence, so only the name can make this case fail: a copy called `java`
  // would land on the tools' own folder of that name.
  const std::wstring java = machine.licences + L"\\java";
  WriteBytes(java, ReadBytes(SourcePath(L"samples\\shop.lic")));
  // Win32 drops trailing dots, so joined to a folder this name means the folder itself. A clean-up
  // that deleted the copy by such a path would be aimed at the whole working folder.
  const std::wstring dots = machine.licences + L"\\...";
  struct Case {
    const char* label;
    std::wstring path;
  } cases[] = {
      {"a folder with its trailing backslash", machine.licences + L"\\"},
      {"a folder", machine.licences},
      {"a missing file", machine.licences + L"\\missing.lic"},
      {"a missing drive", L"Q:\\shop.lic"},
      {"a licence file named like a tools folder", java},
      {"the same in another case, with a trailing dot", machine.licences + L"\\RING."},
      {"a name of dots only", dots},
  };
  const std::wstring shop = machine.AddLicence(L"shop.lic");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const DecodeRun bad(machine, c.path, true);
    EXPECT_FALSE(bad.succeeded);
    EXPECT_EQ(Utf8(bad.pane.Text()), Utf8(DecodingErrorText(FileNameOf(c.path), settings::kContactEmail) +
                                          L"\r\nПричина: файл не скопирован в папку инструментов.\r\n"));
    for (const wchar_t* tools : {L"java\\bin\\java.exe", L"ring", L"license-tools"})
      EXPECT_TRUE(Exists(machine.WorkingFolder() + tools))
          << "the working folder's tools stay: " << Utf8(tools);
    // The checks above show only that the tools are still there; this decode on the same machine
    // shows that they still work after each bad path.
    const DecodeRun next(machine, shop, false);
    EXPECT_TRUE(next.succeeded) << "the next licence is decoded";
  }
}

TEST(DecodeLicense, ALeftoverCopyThatIsHeldOpenFailsTheNextDecodeInsteadOfLendingItsData) {
  Machine machine;
  const std::wstring leftover = machine.WorkingFolder() + L"a-first.lic";
  CopyFileW(SourcePath(L"samples\\seven.lic").c_str(), leftover.c_str(), FALSE);
  // As a tool stopped by the limit still holds the copy of the decode before.
  const HANDLE held =
      CreateFileW(leftover.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // The handle shares reading but not deletion, so the leftover cannot be removed while the tools
  // can still read it. That is the dangerous mix: the decode has to fail, since going on could
  // report seven.lic under the name of shop.lic.
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::wstring shop = machine.AddLicence(L"shop.lic");
  {
    const DecodeRun run(machine, shop, true);
    EXPECT_FALSE(run.succeeded);
    EXPECT_EQ(run.pane.Text().find(L"765"), std::wstring::npos) << "never the held licence's PIN";
    EXPECT_FALSE(Exists(ReportFilePath(shop)));
    EXPECT_EQ(FilesAt(machine.WorkingFolder()), std::vector<std::wstring>{L"a-first.lic"})
        << "this licence's copy goes, the held one stays";
  }
  // Closed before the next decode, which has to delete the leftover, and before the scratch folder
  // is removed with everything in it.
  CloseHandle(held);
  const DecodeRun after(machine, shop, false);
  EXPECT_TRUE(after.succeeded) << "once let go, the leftover goes and the licence is its own";
  EXPECT_NE(after.pane.Text().find(PinLine(L"123-456-789-012-345")), std::wstring::npos);
}
