// The version report over the stand-in tools, with real child processes and the program's
// ABOUT resource.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "actions/VersionReport.h"
#include "system/Resources.h"

using namespace orv;
using namespace orv::test;

namespace {

struct Machine {
  explicit Machine(bool tools, bool registered = true)
      : temp(root / L"Temp"), allUsers(root / L"ProgramData"), tempEnv(L"TEMP", temp.c_str()),
        allUsersEnv(L"ALLUSERSPROFILE", allUsers.c_str()) {
    const std::wstring wf = temp + L"\\tmp-1voro\\";
    if (tools) InstallStandinTools(wf, allUsers);
    if (!registered) DeleteFileW((allUsers + L"\\1C\\1CE\\ring-commands.cfg").c_str());
  }
  ScratchFolder root{L"versions"};
  std::wstring temp, allUsers;
  ScopedEnv tempEnv, allUsersEnv;
};

// Records the pane's text each time a line is appended, to see the order of the work.
class RecordingPane : public TextReportPane {
public:
  void AppendLine(std::wstring_view text) override {
    TextReportPane::AppendLine(text);
    appended.emplace_back(text);
  }
  std::vector<std::wstring> appended;
};

std::wstring Report(const std::wstring& java, const std::wstring& ring, const std::wstring& tools) {
  return L"Используемые версии программ:\r\n   Java - " + java + L"\r\n   Ring - " + ring +
         L"\r\n   LicenseTools - " + tools + L"\r\n\r\n" + LoadTextResource(L"ABOUT") + L"\r\n";
}

}  // namespace

TEST(VersionReport, StandinToolsGiveTheirVersionsThenTheAboutText) {
  Machine machine(true);
  RecordingPane pane;
  pane.AppendLine(L"a decoding report");
  int processed = 0;
  std::wstring paneAtProcessing;
  ShowVersionReport(pane, [&] {
    ++processed;
    paneAtProcessing = pane.Text();
  });
  EXPECT_EQ(Utf8(pane.Text()), Utf8(Report(L"1.8.0_212", L"0.17.0-1 (stand-in)", L"0.12.0-3")));
  EXPECT_EQ(processed, 1);
  EXPECT_EQ(paneAtProcessing, L"") << "messages are processed once, right after the clear";
  const std::wstring about = LoadTextResource(L"ABOUT");
  EXPECT_EQ(Utf8(about.substr(0, about.find(L"\r\n"))), "Описание программы:");
  EXPECT_TRUE(about.ends_with(L"\r\n")) << "the stored text gains a final CR LF";
  ASSERT_EQ(pane.appended.size(), 6u) << "heading, three version lines, about text (after the old report)";

  // Nothing is cached: a second press asks the tools again and gives the same report.
  const std::wstring first = pane.Text();
  ShowVersionReport(pane, [] {});
  EXPECT_EQ(pane.Text(), first);
}

TEST(VersionReport, MissingToolsLeaveEveryVersionEmpty) {
  Machine machine(false);
  TextReportPane pane;
  ShowVersionReport(pane, [] {});
  EXPECT_EQ(Utf8(pane.Text()), Utf8(Report(L"", L"", L"")));
}

TEST(VersionReport, AnUnregisteredModuleFallsBackToTheHelpTextRule) {
  // Without the registration file the help lists no module: no "@" at all, so the text up to
  // the help's first ":" is what shows.
  Machine machine(true, /*registered=*/false);
  TextReportPane pane;
  ShowVersionReport(pane, [] {});
  EXPECT_EQ(Utf8(pane.Text()), Utf8(Report(L"1.8.0_212", L"0.17.0-1 (stand-in)",
                                           L"ring 0.17.0-1 (stand-in)\r\nИспользование")));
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
      // The Java runtime answers at once; ring's two commands run into the limit.
      {"ring runs into the time limit", L"5000", {1s}, L"1.8.0_212", L"", L""},
      {"every output is cut at the cap", nullptr, {10s, 9}, L"", L"0.17.0-1", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ScopedEnv delay(L"ORVANDEL_STANDIN_DELAY_MS", c.delay);
    TextReportPane pane;
    ShowVersionReport(pane, [] {}, c.limits);
    EXPECT_EQ(Utf8(pane.Text()), Utf8(Report(c.java, c.ring, c.tools)));
  }
}
