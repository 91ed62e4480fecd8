// The window and /report are two front ends of one run: the same paths give the same overview
// lines, and what is no licence is said by both.
#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>

#include "E2eSupport.h"
#include "Wine.h"
#include "system/Encoding.h"
#include "system/Win32Error.h"

using namespace orv;
using namespace orv::e2e;
using test::Utf8;

namespace {

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

bool ListingDenied(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
  return search == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED;
}

// Whether the tests run as the Unix root (`id -u` is 0), whom no folder permission stops: read
// from this process's own status, so no program needs to start for it.
bool TestsRunAsRoot() {
  const HANDLE file = CreateFileW(L"Z:\\proc\\self\\status", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;
  std::string status;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) status.append(buffer, read);
  CloseHandle(file);
  return status.find("\nUid:\t0\t") != std::string::npos;
}

// A folder holding a licence that may not be listed. Wine refuses the listing of a Unix folder
// without read permission only to a user other than root; where the tests run as root (the
// CI), the fault test program's point "list-denied" stands for it, for a folder of this name.
struct UnreadableFolder {
  explicit UnreadableFolder(const Machine& machine) : path(machine.root / L"Unreadable") {
    test::MakeFolders(path);
    CopyFileW(test::SourcePath(L"samples\\shop.lic").c_str(), (path + L"\\shop.lic").c_str(), FALSE);
    if (TestsRunAsRoot()) return;
    denied = test::RunUnix({L"/bin/chmod", L"000", test::UnixPath(path)}) == 0 && ListingDenied(path);
    EXPECT_TRUE(denied) << "Wine refuses the listing to a user other than root";
  }
  ~UnreadableFolder() {
    if (!denied) return;
    test::RunUnix({L"/bin/chmod", L"755", test::UnixPath(path)});
  }
  // The program as it meets this folder.
  StartOptions Options(const Machine& machine) const {
    StartOptions options = machine.Options();
    if (denied) return options;
    options.exe = test::BuildPath(L"OrvandelFaults.exe");
    options.environment.emplace_back(L"ORVANDEL_TEST_FAULT", L"list-denied");
    return options;
  }
  std::wstring Line() const {
    return L"   Папка " + path + L" недоступна: " + SystemErrorMessage(ERROR_ACCESS_DENIED) + L".";
  }

  std::wstring path;
  bool denied = false;
};

std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::wstringstream in(text);
  for (std::wstring line; std::getline(in, line);) {
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The overview's lines: in the window's pane those after its heading; in /report's output
// every line indented as they are.
std::vector<std::wstring> OverviewLines(const std::wstring& text, bool afterHeading) {
  std::vector<std::wstring> lines;
  bool in = !afterHeading;
  for (const std::wstring& line : Lines(text)) {
    if (line.starts_with(L"Итог по файлам лицензий"))
      in = true;
    else if (in && line.starts_with(L"   "))
      lines.push_back(line);
  }
  return lines;
}

std::string Joined(const std::vector<std::wstring>& lines) {
  std::string joined;
  for (const std::wstring& line : lines) joined += Utf8(line) + "\n";
  return joined;
}

bool Holds(const std::wstring& text, const std::wstring& line) {
  const std::vector<std::wstring> lines = Lines(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST(OneRun, TheWindowAndReportModeGiveTheSameOverviewForTheSamePaths) {
  PrepareDriver();
  struct Case {
    const char* what;
    bool withLicences;  // a licence and a missing file beside the rest
    DWORD reportCode;
  } cases[] = {
      {"a licence, a missing file, an empty folder, an unreadable folder and a refused path", true, 1},
      {"an empty folder, an unreadable folder and a refused path: no licence at all", false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine machine;
    const UnreadableFolder unreadable(machine);
    const std::wstring empty = machine.root / L"Empty", refused = L"\\\\.\\pipe\\x";
    test::MakeFolders(empty);
    std::wstring arguments = Quoted(empty) + L" " + Quoted(unreadable.path) + L" " + Quoted(refused);
    std::vector<std::wstring> overview;
    if (c.withLicences) {
      const std::wstring shop = machine.AddLicence(L"shop.lic"),
                         missing = machine.licences + L"\\missing.lic";
      arguments = Quoted(shop) + L" " + Quoted(missing) + L" " + arguments;
      overview = {L"   shop.lic - PIN-код 123-456-789-012-345, регистрационный номер 8100123456",
                  L"   missing.lic - не декодирован: " + kNotCopied};
    }
    overview.push_back(unreadable.Line());
    // Said by both in their place, never in the overview.
    const std::vector<std::wstring> said = {
        L"В папке " + empty + L" нет файлов лицензий (*.lic).",
        L"Путь " + refused +
            L" не принят: нужен полный путь к файлу или папке (X:\\... или \\\\сервер\\...) без "
            L"подстановочных знаков, потоков и имён устройств."};

    StartOptions window = unreadable.Options(machine);
    window.arguments = arguments;
    Running running(window);
    ASSERT_NE(running.window, nullptr);
    const std::wstring pane = WaitPane(MainWindow(running.window), HoldsOverview);
    EXPECT_EQ(Joined(OverviewLines(pane, true)), Joined(overview)) << "the window's overview\n" << Utf8(pane);
    for (const std::wstring& line : said) EXPECT_TRUE(Holds(pane, line)) << Utf8(line);
    if (c.withLicences) {
      EXPECT_NE(pane.find(DecodingErrorText(L"missing.lic", kNotCopied)), std::wstring::npos)
          << "a missing file is a licence the tools could not read";
    }
    running.CloseAndExpectZero();

    StartOptions report = unreadable.Options(machine);
    report.arguments = L"/report " + arguments;
    report.outputFile = machine.root / L"output.txt";
    Program program(report);
    const Ending ending = WaitEnding(program, L"#32770", 60s);
    const std::wstring output = AnsiToWide(test::ReadBytes(report.outputFile));
    EXPECT_EQ(ending.code, std::optional<DWORD>(c.reportCode));
    EXPECT_EQ(Joined(OverviewLines(output, false)), Joined(overview)) << "/report's overview\n"
                                                                      << Utf8(output);
    for (const std::wstring& line : said) EXPECT_TRUE(Holds(output, line)) << Utf8(line);
    if (!c.withLicences) {
      EXPECT_TRUE(Holds(output, L"Не найдено ни одного файла лицензии.")) << "why nothing could be done";
      EXPECT_FALSE(test::Exists(machine.WorkingFolder()))
          << "nothing for the tools: they are not put in place";
    }
  }
}
