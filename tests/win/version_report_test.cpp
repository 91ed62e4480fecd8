// The version report over the stand-in tools, with real child processes and the program's
// ABOUT resource.
#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "actions/VersionReport.h"

using namespace orv;
using namespace orv::test;

namespace {

struct Machine {
  explicit Machine(bool tools, bool registered = true)
      : temp(root / L"Temp"),
        allUsers(root / L"ProgramData"),
        tempEnv(L"TEMP", temp.c_str()),
        allUsersEnv(L"ALLUSERSPROFILE", allUsers.c_str()) {
    const std::wstring wf = temp + L"\\tmp-1voro\\";
    if (tools) InstallStandinTools(wf, allUsers);
    if (!registered) DeleteFileW((allUsers + L"\\1C\\1CE\\ring-commands.cfg").c_str());
  }
  std::wstring WorkingFolder() const { return temp + L"\\tmp-1voro\\"; }
  ScratchFolder root{L"versions"};
  std::wstring temp, allUsers;
  ScopedEnv tempEnv, allUsersEnv;
};

// Changes the tools when a line starting with `trigger` is appended: what the later lines
// show then tells whether their commands ran after it.
class ChangingPane : public TextReportPane {
 public:
  ChangingPane(std::wstring_view trigger, std::function<void()> change)
      : trigger_(trigger), change_(std::move(change)) {}
  void AppendLine(std::wstring_view text) override {
    TextReportPane::AppendLine(text);
    if (text.starts_with(trigger_)) change_();
  }

 private:
  std::wstring trigger_;
  std::function<void()> change_;
};

std::wstring Report(const std::wstring& java, const std::wstring& ring, const std::wstring& tools) {
  return L"Используемые версии программ:\r\n   Java - " + java + L"\r\n   Ring - " + ring +
         L"\r\n   LicenseTools - " + tools + L"\r\n\r\n" + AboutText() + L"\r\n";
}

}  // namespace

TEST(VersionReport, StandinToolsGiveTheirVersionsThenTheAboutText) {
  Machine machine(true);
  TextReportPane pane;
  pane.AppendLine(L"a decoding report");
  int processed = 0;
  std::wstring paneAtProcessing;
  ShowVersionReport(
      pane,
      [&] {
        ++processed;
        paneAtProcessing = pane.Text();
      },
      machine.WorkingFolder());
  EXPECT_EQ(Utf8(pane.Text()), Utf8(Report(L"1.8.0_212", L"0.17.0-1 (stand-in)", L"0.12.0-3")));
  EXPECT_EQ(processed, 1);
  EXPECT_EQ(paneAtProcessing, L"") << "messages are processed once, right after the clear";

  // Nothing is cached: a second press asks the tools again.
  DeleteFileW((machine.temp + L"\\tmp-1voro\\java\\bin\\java.exe").c_str());
  ShowVersionReport(
      pane, [] {}, machine.WorkingFolder());
  EXPECT_EQ(Utf8(pane.Text()), Utf8(Report(L"", L"", L""))) << "the tools are gone, so are their versions";
}

TEST(VersionReport, EachVersionLineIsAppendedBeforeTheNextCommandRuns) {
  struct Case {
    const wchar_t* trigger;
    const wchar_t* removed;  // under the working folder
    const wchar_t *ring, *tools;
  } cases[] = {
      {L"   Java - ", L"java\\bin\\java.exe", L"", L""},
      {L"   Ring - ", L"license-tools\\com._1c.license.activator.ring-0.12.0-3.jar", L"0.17.0-1 (stand-in)",
       L"ring 0.17.0-1 (stand-in)\r\nИспользование"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.trigger));
    Machine machine(true);
    const std::wstring removed = machine.temp + L"\\tmp-1voro\\" + c.removed;
    ASSERT_TRUE(test::Exists(removed));
    ChangingPane pane(c.trigger, [&] { DeleteFileW(removed.c_str()); });
    ShowVersionReport(
        pane, [] {}, machine.WorkingFolder());
    EXPECT_EQ(Utf8(pane.Text()), Utf8(Report(L"1.8.0_212", c.ring, c.tools)));
  }
}

TEST(VersionReport, MissingToolsLeaveEveryVersionEmpty) {
  Machine machine(false);
  TextReportPane pane;
  ShowVersionReport(
      pane, [] {}, machine.WorkingFolder());
  EXPECT_EQ(Utf8(pane.Text()), Utf8(Report(L"", L"", L"")));
}

TEST(VersionReport, AnUnregisteredModuleFallsBackToTheHelpTextRule) {
  // Without the registration file the help lists no module: no "@" at all, so the text up to
  // the help's first ":" is what shows.
  Machine machine(true, /*registered=*/false);
  TextReportPane pane;
  ShowVersionReport(
      pane, [] {}, machine.WorkingFolder());
  EXPECT_EQ(Utf8(pane.Text()),
            Utf8(Report(L"1.8.0_212", L"0.17.0-1 (stand-in)", L"ring 0.17.0-1 (stand-in)\r\nИспользование")));
}

TEST(VersionReport, ACommandStoppedByALimitShowsWhatItHas) {
  using namespace std::chrono_literals;
  Machine machine(true);
  struct Case {
    const char* label;
    const wchar_t* delay;
    CommandLimits limits;
    std::wstring java, ring, tools;
  } cases[] = {
      // The Java runtime answers within the limit, room left for a process start on a busy
      // machine; ring's two commands wait longer than it and are cut.
      {"ring runs into the time limit", L"5000", {3s}, L"1.8.0_212", L"", L""},
      {"every output is cut at the cap", nullptr, {10s, 9}, L"", L"0.17.0-1", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ScopedEnv delay(L"ORVANDEL_STANDIN_DELAY_MS", c.delay);
    TextReportPane pane;
    ShowVersionReport(
        pane, [] {}, machine.WorkingFolder(), c.limits);
    EXPECT_EQ(Utf8(pane.Text()), Utf8(Report(c.java, c.ring, c.tools)));
  }
}
