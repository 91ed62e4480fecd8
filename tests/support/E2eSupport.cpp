/*
 * Starts the tested program in private folders, finds its main window and checks what it shows.
 * Machine makes the folders and turns them into start options, Running starts the program with
 * them and waits for its window, and MainWindow looks the controls up by ID so that WaitPane can
 * poll the report pane. The text functions build what the pane is expected to hold. PrepareDriver
 * has to run first, because the options name the desktop it sets up.
 */
#include "E2eSupport.h"

#include <gtest/gtest.h>

#include <string_view>

#include "BuildSettings.h"
#include "MainWindowLayout.h"

namespace orv::e2e {

void PrepareDriver() {
  // The static's initialiser runs once per process, so each test can call this without setting the
  // desktop up again. DPI awareness comes first, as it has to be settled before windows exist.
  static const bool done = [] {
    BeDpiAware();
    UseVirtualDesktop(kDesktop, 1024, 768);
    return true;
  }();
  (void)done;
}

std::wstring OrvandelExe() { return test::BuildPath(L"Orvandel.exe"); }

// The paths are built from root, which the struct declares ahead of them. Members are initialised
// in declaration order, so root must stay first there.
Machine::Machine()
    : temp(root / L"Temp"),
      allUsers(root / L"ProgramData"),
      current(root / L"Work"),
      licences(root / L"Licences") {
  for (const auto& folder : {temp, allUsers, current, licences}) test::MakeFolders(folder);
}

std::wstring Machine::AddLicence(const std::wstring& sample) const {
  const std::wstring path = licences + L"\\" + sample;
  // FALSE lets the copy replace an earlier one of the same sample.
  CopyFileW(test::SourcePath(L"samples\\" + sample).c_str(), path.c_str(), FALSE);
  return path;
}

bool ReadableAndNot(const std::wstring& path, const std::string& bytes) {
  // A file that can't be opened counts as "not yet" and records no test failure, unlike with
  // ReadBytes, so a poll can run while the other program still has the file locked.
  const std::optional<std::string> now = test::TryReadBytes(path);
  return now && *now != bytes;
}

bool HoldUnshared(std::optional<Program>& holder, const Machine& machine, const std::wstring& path,
                  bool readers) {
  StartOptions hold;
  hold.exe = test::HelperExe(L"hold_file");
  // The path is quoted because it may hold spaces. 120000 is the hold time in milliseconds, two
  // minutes.
  hold.arguments = L"\"" + path + L"\" 120000" + (readers ? L" read" : L"");
  hold.outputFile = machine.root / L"hold.txt";
  // emplace ends a program still in the holder before it starts the new one. The new one stays in
  // the caller's optional, so the file is still held after this function returns.
  holder.emplace(hold);
  // A program's start, which a loaded machine can stretch far beyond a window's wait.
  return WaitUntil([&] { return test::ReadBytes(hold.outputFile) == "held\n"; }, std::chrono::minutes(2));
}

StartOptions Machine::Options() const {
  StartOptions options;
  options.exe = OrvandelExe();
  options.currentFolder = current;
  // Both TEMP and TMP are set because Windows looks at TMP first when asked for the temporary
  // folder.
  options.environment = {{L"TEMP", temp}, {L"TMP", temp}, {L"ALLUSERSPROFILE", allUsers}};
  options.desktop = kDesktop;
  return options;
}

// The handles are looked up once, here, so the window's controls must exist by now. findLicenses
// has the out-of-sequence ID 1015 because its row was added to the layout last.
MainWindow::MainWindow(HWND main)
    : window(main),
      open(ChildById(main, 1002)),
      decode(ChildById(main, 1003)),
      autoSave(ChildById(main, 1004)),
      save(ChildById(main, 1005)),
      about(ChildById(main, 1006)),
      pathLabel(ChildById(main, 1010)),
      pane(ChildById(main, 1011)),
      version(ChildById(main, test::kLabel2Id)),
      credit(ChildById(main, test::kLinkLabel1Id)),
      findLicenses(ChildById(main, 1015)) {}

Ending WaitEnding(Program& program, const wchar_t* windowClass, Millis limit) {
  Ending ending;
  WaitUntil(
      [&] {
        // The window is looked for before the exit check, so the final poll looks as well. This is
        // a sample at each poll, not a record of every window.
        if (!TopWindows(program.Pid(), windowClass).empty()) ending.showedAWindow = true;
        return !program.Running();
      },
      limit);
  // If the limit ran out with the program still running, it gets one more second here before the
  // code is taken.
  ending.code = program.WaitExit(1s);
  return ending;
}

// A start deploys the tools before its window comes: on a loaded machine that takes far longer
// than a window's wait, so as long as a second start waits for the first one's window.
HWND WaitMainWindow(const Program& program) {
  return WaitWindow(program.Pid(), L"TfMain", L"Orvandel", std::chrono::minutes(2));
}

void CloseAndExpectZero(Program& program, HWND window) {
  Close(window);
  // An empty optional differs from one holding 0, so a program that doesn't end in time fails this
  // just as a wrong exit code does.
  EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(0));
}

// The program member is declared before window, so it is already started when WaitMainWindow asks
// for its process ID.
Running::Running(const StartOptions& options) : program(options), window(WaitMainWindow(program)) {}

namespace {

// Works on its own copy of the options, which lets the constructor below add the arguments inside
// its initialiser list.
StartOptions WithArguments(StartOptions options, const std::wstring& arguments) {
  options.arguments = arguments;
  return options;
}

}  // namespace

Running::Running(const Machine& machine, const std::wstring& arguments)
    : Running(WithArguments(machine.Options(), arguments)) {}

MainWindow Running::WaitReady() const {
  // The controls are collected before the wait, because WaitPane reads the pane through them.
  // Running out of time is not reported here; the caller gets the controls either way.
  const MainWindow main(window);
  WaitPane(main, HoldsText);
  return main;
}

void ExpectMainWindowLayout(HWND window, int dpi, bool larger) {
  // Any DPI other than 144 is measured against the 96 DPI table.
  const bool scaled = dpi == 144;
  const SIZE table = scaled ? test::kMainClient144 : test::kMainClient96;
  // The window shows as maximized a moment before it has laid itself out: wait for the
  // status strip to reach the bottom of the larger client area.
  // The strip moves before the panels' own children do, all inside one WM_SIZE: a message
  // answered after that means the window's thread is back in its loop with every panel arranged.
  if (larger) {
    WaitUntil(
        [&] {
          const int height = ClientSize(window).cy;
          return height > table.cy && RectIn(ChildById(window, 1012), window).bottom == height;
        },
        5s);
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer), 0)
        << "the window answers once it has laid itself out";
  }
  const SIZE client = ClientSize(window);
  // The room beyond the table's client area. Both are 0 for a window of the expected size, so the
  // rows below then apply unchanged.
  const int dx = client.cx - table.cx, dy = client.cy - table.cy;
  if (larger) {
    EXPECT_GT(dx, 0) << "more room than the table's";
    EXPECT_GT(dy, 0) << "more room than the table's";
  } else {
    EXPECT_EQ(client.cx, table.cx);
    EXPECT_EQ(client.cy, table.cy);
  }
  // What more room does to a docked control: it grows with the room or moves with its edge.
  struct Follow {
    // The numbers are factors, 0 or 1, for dx and dy. With a 1024 x 700 client at 96 DPI, dx is
    // 552 and dy 223: Panel11 moves from left 463 to 1015 and keeps its width of 9, while Memo1
    // grows from height 397 to 620 and so ends at 685, where Panel1 now starts.
    std::wstring_view name;
    int left, top, width, height;
  } follows[] = {{L"Panel2", 0, 0, 1, 0}, {L"Panel9", 0, 0, 1, 0}, {L"Panel11", 1, 0, 0, 0},
                 {L"Label1", 0, 0, 1, 0}, {L"Memo1", 0, 0, 1, 1},  {L"Panel1", 0, 1, 1, 0}};
  for (const auto& row : test::kMainWindowLayout) {
    SCOPED_TRACE(test::Utf8(row.name));
    const HWND control = ChildById(window, row.id);
    // The table's places are relative to the parent, so each control is measured in the client
    // area of the window that holds it.
    const HWND parent = std::wstring_view(row.parent) == L"fMain" ? window : GetParent(control);
    // right and bottom carry a width and a height here, not edges; the checks below therefore
    // compare them with differences.
    RECT want = scaled ? row.at144 : row.at96;  // left, top, width, height
    for (const Follow& f : follows)
      if (f.name == row.name)
        want = RECT{want.left + f.left * dx, want.top + f.top * dy, want.right + f.width * dx,
                    want.bottom + f.height * dy};
    const RECT r = RectIn(control, parent);
    EXPECT_EQ(r.left, want.left);
    EXPECT_EQ(r.top, want.top);
    EXPECT_EQ(r.right - r.left, want.right);
    EXPECT_EQ(r.bottom - r.top, want.bottom);
  }
  // These two labels size themselves to their text and have no row in the table, so their edges
  // are checked against the strip and each other.
  const HWND strip = ChildById(window, 1012);
  const RECT version = RectIn(ChildById(window, test::kLabel2Id), strip);
  const RECT credit = RectIn(ChildById(window, test::kLinkLabel1Id), strip);
  EXPECT_EQ(version.right, ClientSize(strip).cx) << "the version label ends the status strip";
  EXPECT_EQ(credit.right, version.left) << "the credit link stands left of the version";
}

bool HasTaskbarEntry(HWND window) {
  // GA_PARENT gives the desktop for an owned top-level window too, so ownership has to be asked
  // for separately below.
  if (!IsWindowVisible(window) || GetAncestor(window, GA_PARENT) != GetDesktopWindow()) return false;
  const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
  // This style outweighs both an owner and the tool window style, so it is tested before them.
  if (exStyle & WS_EX_APPWINDOW) return true;
  return !GetWindow(window, GW_OWNER) && !(exStyle & WS_EX_TOOLWINDOW);
}

// Returns the very text that `done` accepted. Reading the pane again could give a later one.
std::wstring WaitPane(const MainWindow& main, bool (*done)(const std::wstring& text)) {
  std::wstring text;
  WaitUntil([&] {
    text = Text(main.pane);
    return done(text);
  });
  return text;
}

bool HoldsText(const std::wstring& text) { return !text.empty(); }
// The search minds case: the legend has this word with a small first letter, so it doesn't pass
// for an auto-save line.
bool HoldsAutoSave(const std::wstring& text) { return text.find(L"Автосохранение") != std::wstring::npos; }
bool HoldsOverview(const std::wstring& text) {
  return text.find(L"Итог по файлам лицензий") != std::wstring::npos;
}

// The spaces on the seemingly blank lines and before some line ends belong to the text.
std::wstring Legend() {
  return L"\r\n\r\n\r\n"
         L"Легенда:\r\n"
         L"   \r\n"
         L"   Кнопка \"Open\" - выбор файла программной лицензии (*.lic).\r\n"
         L"   Кнопка \"DecodeLicenseData\" - получение информации из выбранного файла.\r\n"
         L"   Кнопка \"SaveResult\" - сохранить полученную информацию в текстовый файл.\r\n"
         L"\r\n"
         L"   \r\n"
         L"   Установленная v (галочка) активирует автосохранение полученной информации\r\n"
         L"     в текстовый файл. По-умолчанию текстовый файл сохраняется в каталоге \r\n"
         L"     выбранного файла программной лицензии.\r\n"
         L"  \r\n"
         L"\r\n";
}

// info brings its own final line break, so a report ends with three of them in a row.
std::wstring LicenceReport(const std::wstring& pin, const std::wstring& number, const std::wstring& info) {
  return L"\r\n\r\n"
         L"Использованный PIN-код : " +
         pin +
         L"\r\n"
         L"Регистрационный номер   : " +
         number +
         L"\r\n"
         L"\r\n\r\n" +
         info + L"\r\n\r\n";
}

// The PIN is written here in groups of three from the left, while the info text has it ungrouped:
// 123-456-789-012-345 against 123456789012345, and 765-432-1 against 7654321.
std::wstring ShopReport() { return LicenceReport(L"123-456-789-012-345", L"8100123456", test::ShopInfo()); }
std::wstring TinyReport() { return LicenceReport(L"987", L"4400000001", test::TinyInfo()); }
std::wstring SevenReport() { return LicenceReport(L"765-432-1", L"800012345", test::SevenInfo()); }

std::wstring AutoSaveLine(const std::wstring& reportPath) {
  return L"Автосохранение полученной информации в файл - " + reportPath + L"\r\n";
}

// Pass the cause without a final full stop, as kDamaged and kNotCopied are written; it is added
// here.
std::wstring DecodingErrorText(const std::wstring& licenceFileName, const std::wstring& cause) {
  return L"Ошибка декодирования файла лицензии - " + licenceFileName +
         L" . . . \r\n\r\n\r\n"
         L"   - Возможно Файл *.lic поврежден и в таком случае возможности считать информацию из него не "
         L"возможно."
         L"\r\n\r\n"
         L"   - Возможно версии Ring, License-tools устарели с момента релиза программы. Необходимо написать "
         L"на " +
         std::wstring(settings::kContactEmail) + L" с просьбой обновления.\r\nПричина: " + cause + L".\r\n";
}

std::string ShotPath(const std::string& name) {
  const std::string folder = std::string(ORVANDEL_BINARY_DIR) + "/e2e-shots";
  // The folder is made through its Windows form, while the returned path keeps the Unix form.
  test::MakeFolders(test::WinPath(folder));
  return folder + "/" + name + ".png";
}

}  // namespace orv::e2e
