// "/report": licences decoded for a script, with no window to answer and no box ever.
#include <gtest/gtest.h>

#include <functional>

#include "E2eSupport.h"
#include "system/Encoding.h"

using namespace orv;
using namespace orv::e2e;
using test::Utf8;

namespace {

struct Outcome {
  Ending ending;
  std::wstring output;
};

// Runs to its end, watching for any dialog box, after `meanwhile` (when given) once it has
// started; its output is what a redirection got. With `slow`, each tool's command takes 3 s.
Outcome RunReport(const Machine& machine, const std::wstring& arguments, const std::wstring& temp = L"",
                  const std::function<void()>& meanwhile = {}) {
  StartOptions options = machine.Options();
  options.arguments = L"/report " + arguments;
  options.outputFile = machine.root / L"output.txt";
  if (!temp.empty()) options.environment[0].second = options.environment[1].second = temp;
  if (meanwhile) options.environment.push_back({L"ORVANDEL_STANDIN_DELAY_MS", L"3000"});
  Program program(options);
  if (meanwhile) meanwhile();
  const Ending ending = WaitEnding(program, L"#32770", 60s);
  return {ending, AnsiToWide(test::ReadBytes(options.outputFile))};
}

}  // namespace

TEST(ReportWithoutWindow, WritesTheReportsSaysWhatHappenedByItsExitCodeAndRestoresTheMachine) {
  PrepareDriver();
  struct Case {
    const char* what;
    std::vector<const wchar_t*> licences;  // copied into the folder given
    DWORD code;
    std::wstring output;
    bool badTemp = false;
    bool anotherRuns = false;
    bool alsoAMissingFile = false;
    // Another program holds ring's configuration without delete sharing from the moment the
    // run has installed it: the close cannot put the user's file back.
    bool configHeldAtClose = false;
  } cases[] = {
      {"every licence decoded",
       {L"shop.lic", L"tiny.lic"},
       0,
       L"   shop.lic - PIN-код 123-456-789-012-345, регистрационный номер 8100123456\r\n"
       L"   tiny.lic - PIN-код 987, регистрационный номер 4400000001\r\n"},
      {"one of them corrupt",
       {L"broken.lic", L"shop.lic"},
       1,
       L"   broken.lic - не декодирован: " + kDamaged +
           L"\r\n"
           L"   shop.lic - PIN-код 123-456-789-012-345, регистрационный номер 8100123456\r\n"},
      {"a folder without licences", {}, 2, L"нет файлов лицензий"},
      {"a named file that is not there",
       {L"shop.lic"},
       1,
       L"missing.lic - не декодирован",
       false,
       false,
       true},
      {"deployment fails", {L"shop.lic"}, 2, L"Cannot create file", true},
      {"an instance already runs in this logon", {L"shop.lic"}, 2, L"уже запущен", false, true},
      {"the configuration held open at the close: the machine needs the next run",
       {L"shop.lic"},
       3,
       L"оставлены",
       false,
       false,
       false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine machine;
    const std::string ownConfig = "own ring configuration\r\n";
    machine.PutRingConfig(ownConfig);
    for (const wchar_t* name : c.licences) machine.AddLicence(name);
    // A file where TEMP should be a folder: the tools archive cannot be written.
    const std::wstring badTemp = machine.root / L"not-a-folder";
    if (c.badTemp) test::WriteBytes(badTemp, "x");

    Machine other;
    std::optional<Program> normal;
    if (c.anotherRuns) {
      normal.emplace(other.Options());
      ASSERT_NE(WaitMainWindow(*normal), nullptr);
    }
    std::wstring arguments = L"\"" + machine.licences + L"\"";
    if (c.alsoAMissingFile) arguments += L" \"" + machine.root / L"missing.lic" + L"\"";
    std::optional<Program> holder;
    const auto holdConfig = [&] {
      ASSERT_TRUE(WaitUntil([&] { return ReadableAndNot(machine.RingConfig(), ownConfig); }, 60s))
          << "the run installs its file";
      // The tools may still read it: only the close is kept from putting the user's file back.
      ASSERT_TRUE(HoldUnshared(holder, machine, machine.RingConfig(), true)) << "the helper holds the file";
    };
    const Outcome outcome = RunReport(machine, arguments, c.badTemp ? badTemp : L"",
                                      c.configHeldAtClose ? std::function<void()>(holdConfig) : nullptr);
    EXPECT_EQ(outcome.ending.code, std::optional<DWORD>(c.code));
    EXPECT_FALSE(outcome.ending.showedAWindow) << "no message box, ever";
    EXPECT_NE(Utf8(outcome.output).find(Utf8(c.output)), std::string::npos) << Utf8(outcome.output);

    for (const wchar_t* name : c.licences) {
      const std::wstring base = std::wstring(name).substr(0, std::wstring(name).find(L'.'));
      const bool decoded = c.code != 2 && base != L"broken";
      EXPECT_EQ(test::Exists(machine.licences + L"\\" + base + L"_DECODE_INFO.txt"), decoded)
          << "a report next to each licence decoded";
    }
    if (c.code == 0) {
      EXPECT_EQ(test::ReadBytes(machine.licences + L"\\shop_DECODE_INFO.txt"),
                test::Cp1251(Utf8(ShopReport())))
          << "the report as auto-save writes it";
    }
    if (c.configHeldAtClose) {
      EXPECT_NE(outcome.output.find(machine.RingConfig()), std::wstring::npos) << "the file is named";
      holder.reset();
      const Outcome next = RunReport(machine, L"\"" + machine.licences + L"\"");
      EXPECT_EQ(next.ending.code, std::optional<DWORD>(0)) << "the next run finishes the close";
    }
    EXPECT_EQ(test::ReadBytes(machine.RingConfig()), ownConfig) << "ring's configuration as before";
    EXPECT_FALSE(test::Exists(machine.RingConfig() + L".bak"));
    if (!c.badTemp) {
      EXPECT_FALSE(test::Exists(machine.WorkingFolder())) << "the working folder goes, as at close";
    }
    if (normal) {
      EXPECT_TRUE(normal->Running()) << "the running instance is left alone";
    }
  }
}
