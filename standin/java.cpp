// Stand-in for the vendor's Java runtime running `ring` with its `license-tools` module.
// It answers the command lines the program uses, reads licence files of its own simple
// format (README.md) and writes in the ANSI code page, as the real tools do. Like a Java
// launcher it takes its arguments as narrow characters in the ANSI code page (a character the
// code page lacks arrives as "?"), parsed by the C runtime, which makes it the real peer for
// the program's quoting.
#include <windows.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kRingVersion[] = L"0.17.0-1 (stand-in)";
constexpr wchar_t kModule[] = L"license@0.12.0-3";
constexpr wchar_t kModuleJar[] = L"com._1c.license.activator.ring-0.12.0-3.jar";
constexpr wchar_t kSignature[] = L"orvandel-standin-licence/1";

void Write(DWORD stream, const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string bytes(n, '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr,
                      nullptr);
  DWORD written = 0;
  WriteFile(GetStdHandle(stream), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}
void Out(const std::wstring& line) { Write(STD_OUTPUT_HANDLE, line + L"\r\n"); }
void Err(const std::wstring& line) { Write(STD_ERROR_HANDLE, line + L"\r\n"); }

bool IsFolder(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool IsFile(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}
std::wstring Slash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder;
}

std::optional<std::string> ReadBytes(const std::wstring& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char chunk[4096];
  DWORD n = 0;
  while (ReadFile(f, chunk, sizeof chunk, &n, nullptr) && n > 0) bytes.append(chunk, n);
  CloseHandle(f);
  return bytes;
}

std::wstring Decode(UINT codePage, const std::string& bytes, DWORD flags = 0) {
  const int n =
      MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(n, L'\0');
  MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
  return text;
}

std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::wstring line;
  for (wchar_t c : text) {
    if (c == L'\n') {
      if (!line.empty() && line.back() == L'\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::wstring Trim(const std::wstring& s) {
  const size_t a = s.find_first_not_of(L" \t\r\n");
  if (a == std::wstring::npos) return L"";
  return s.substr(a, s.find_last_not_of(L" \t\r\n") - a + 1);
}

struct Licence {
  std::wstring pin, number;
  std::vector<std::pair<std::wstring, std::wstring>> fields;
  std::wstring Name() const { return pin + L"-" + number; }
};

// The licence format: UTF-8 "key: value" lines after a signature line (README.md).
std::optional<Licence> ParseLicence(const std::wstring& path, std::wstring& why) {
  const auto bytes = ReadBytes(path);
  if (!bytes) {
    why = L"файл недоступен";
    return std::nullopt;
  }
  const std::wstring text = Decode(CP_UTF8, *bytes, MB_ERR_INVALID_CHARS);
  const auto lines = Lines(text);
  if (text.empty() || lines.empty() || Trim(lines[0]) != kSignature) {
    why = L"неверный формат файла";
    return std::nullopt;
  }
  Licence lic;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::wstring line = Trim(lines[i]);
    if (line.empty() || line[0] == L'#') continue;
    const size_t colon = line.find(L':');
    if (colon == std::wstring::npos) {
      why = L"повреждена строка " + std::to_wstring(i + 1);
      return std::nullopt;
    }
    const std::wstring key = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
    if (key == L"pin")
      lic.pin = value;
    else if (key == L"number")
      lic.number = value;
    else
      lic.fields.emplace_back(key, value);
  }
  if (lic.pin.empty() || lic.number.empty()) {
    why = L"нет PIN-кода или регистрационного номера";
    return std::nullopt;
  }
  return lic;
}

std::vector<std::wstring> FilesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((Slash(folder) + L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
  });
  return names;
}

// ring finds its modules through the machine-wide registration file.
bool LicenseModuleRegistered() {
  wchar_t all[MAX_PATH] = L"";
  GetEnvironmentVariableW(L"ALLUSERSPROFILE", all, MAX_PATH);
  const auto bytes = ReadBytes(Slash(all) + L"1C\\1CE\\ring-commands.cfg");
  if (!bytes) return false;
  bool inLicense = false;
  for (const auto& raw : Lines(Decode(CP_ACP, *bytes))) {
    const std::wstring line = Trim(raw);
    if (!raw.empty() && raw[0] != L' ' && raw[0] != L'-' && raw[0] != L'#') inLicense = line == L"license:";
    const size_t at = line.find(L"file:");
    if (!inLicense || at == std::wstring::npos) continue;
    const std::wstring jar = Trim(line.substr(at + 5));
    if (jar.size() >= wcslen(kModuleJar) && jar.ends_with(kModuleJar) && IsFile(jar)) return true;
  }
  return false;
}

// "--key value" pairs after the command words.
std::optional<std::map<std::wstring, std::wstring>> Options(int argc, wchar_t** argv, int from) {
  std::map<std::wstring, std::wstring> options;
  for (int i = from; i < argc; i += 2) {
    const std::wstring key = argv[i];
    if (!key.starts_with(L"--") || i + 1 >= argc) {
      Out(L"Ошибка: неверный параметр " + key);
      return std::nullopt;
    }
    options[key] = argv[i + 1];
  }
  return options;
}

int LicenseList(const std::map<std::wstring, std::wstring>& options) {
  const auto path = options.find(L"--path");
  if (path == options.end() || !IsFolder(path->second)) {
    Out(L"Ошибка: каталог лицензий не найден");
    return 1;
  }
  const auto files = FilesIn(path->second);
  if (files.empty()) Out(L"Файлы лицензий не найдены");
  int code = 0;
  for (const auto& name : files) {
    std::wstring why;
    if (const auto lic = ParseLicence(Slash(path->second) + name, why)) {
      Out(lic->Name() + L" (файл " + name + L")");
    } else {
      Out(L"Ошибка чтения файла лицензии " + name + L": " + why);
      code = 1;  // as ring ends after an error of its own
    }
  }
  return code;
}

int LicenseInfo(const std::map<std::wstring, std::wstring>& options) {
  const auto path = options.find(L"--path"), name = options.find(L"--name");
  if (path == options.end() || name == options.end() || !IsFolder(path->second)) {
    Out(L"Ошибка: не заданы имя лицензии или каталог");
    return 1;
  }
  for (const auto& file : FilesIn(path->second)) {
    std::wstring why;
    const auto lic = ParseLicence(Slash(path->second) + file, why);
    if (!lic || lic->Name() != name->second) continue;
    Out(L"Регистрационная информация лицензии " + lic->Name() + L":");
    for (const auto& [key, value] : lic->fields) Out(L"  " + key + L": " + value);
    return 0;
  }
  Out(L"Ошибка: лицензия " + name->second + L" не найдена");
  return 1;
}

int Ring(int argc, wchar_t** argv, int first) {
  const std::wstring command = first < argc ? argv[first] : L"";
  if (command == L"--version") {
    Out(kRingVersion);
    return 0;
  }
  const bool registered = LicenseModuleRegistered();
  if (command == L"help" || command.empty()) {
    Out(std::wstring(L"ring ") + kRingVersion);
    Out(L"Использование: ring <модуль> <команда> [параметры]");
    Out(L"");
    Out(L"Модули:");
    if (registered) Out(std::wstring(L"  ") + kModule + L": работа с программными лицензиями");
    return 0;
  }
  if (command != L"license" || !registered) {
    Out(L"Ошибка: неизвестный модуль " + command);
    return 1;
  }
  const std::wstring sub = first + 1 < argc ? argv[first + 1] : L"";
  const auto options = Options(argc, argv, first + 2);
  if (!options) return 1;
  // Without it ring would send statistics.
  if (const auto statistics = options->find(L"--send-statistics");
      statistics == options->end() || statistics->second != L"false") {
    Out(L"Ошибка: команда license запускается только с --send-statistics false");
    return 1;
  }
  if (sub == L"list") return LicenseList(*options);
  if (sub == L"info") return LicenseInfo(*options);
  Out(L"Ошибка: неизвестная команда license " + sub);
  return 1;
}

std::wstring Variable(const wchar_t* name) {
  wchar_t value[32768];
  const DWORD n = GetEnvironmentVariableW(name, value, 32768);
  return n > 0 && n < 32768 ? std::wstring(value, n) : std::wstring();
}

// A Java runtime announces the options it takes from its environment before anything else.
void AnnounceEnvironmentOptions() {
  for (const wchar_t* name : {L"JAVA_TOOL_OPTIONS", L"_JAVA_OPTIONS"})
    if (const std::wstring value = Variable(name); !value.empty())
      Err(L"Picked up " + std::wstring(name) + L": " + value);
}

// For tests of a slow tool: ORVANDEL_STANDIN_DELAY_MS makes every ring command wait first.
void DelayIfAsked() {
  if (const std::wstring ms = Variable(L"ORVANDEL_STANDIN_DELAY_MS"); !ms.empty()) Sleep(_wtoi(ms.c_str()));
}

// For tests that count the tool runs: ORVANDEL_STANDIN_COMMAND_LOG names a file that gets one
// line per command taken up (before any delay), its arguments after the launcher's own.
// Appended whole in one write under a machine-wide lock: under Wine, appends from several
// processes at once lose lines (four processes of 400 appends each left 1525 lines, not 1600).
void LogCommand(int argc, wchar_t** argv, int first,
                const wchar_t* variable = L"ORVANDEL_STANDIN_COMMAND_LOG", const std::wstring& before = L"") {
  const std::wstring log = Variable(variable);
  if (log.empty()) return;
  std::wstring line = before;
  for (int i = first; i < argc; ++i) line += (i > first ? L" " : L"") + std::wstring(argv[i]);
  line += L"\r\n";
  const int n = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string bytes(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), bytes.data(), n, nullptr,
                      nullptr);
  const HANDLE lock = CreateMutexW(nullptr, FALSE, L"Local\\OrvandelStandInCommandLog");
  if (lock) WaitForSingleObject(lock, INFINITE);
  const HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  if (lock) {
    ReleaseMutex(lock);
    CloseHandle(lock);
  }
}

// The system time in milliseconds, alike in every process.
unsigned long long NowMs() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return ((static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime) / 10000;
}

// For tests that tell whether commands ran at the same time: ORVANDEL_STANDIN_COMMAND_TIMES
// names a file that gets, as each ring command ends, its start and end (NowMs) and arguments.
void LogCommandTimes(int argc, wchar_t** argv, int first, unsigned long long started) {
  LogCommand(argc, argv, first, L"ORVANDEL_STANDIN_COMMAND_TIMES",
             std::to_wstring(started) + L" " + std::to_wstring(NowMs()) + L" ");
}

// For the benchmark of a run of several: ORVANDEL_STANDIN_BURN_MS makes every ring command
// spend that much processor time first, as a Java start does. A busy loop, not a sleep: the
// point is that workers compete for cores.
unsigned long long ProcessorTimeMs() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  const auto ms = [](const FILETIME& t) {
    return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000;
  };
  return ms(kernel) + ms(user);
}

void BurnIfAsked() {
  const std::wstring ms = Variable(L"ORVANDEL_STANDIN_BURN_MS");
  if (ms.empty()) return;
  const unsigned long long until = ProcessorTimeMs() + _wtoi(ms.c_str());
  volatile unsigned sink = 0;
  while (ProcessorTimeMs() < until)
    for (unsigned i = 0; i < 100000; ++i) sink = sink * 1664525u + 1013904223u;
}

std::vector<std::wstring> WideArguments(int argc, char** argv) {
  std::vector<std::wstring> args;
  for (int i = 0; i < argc; ++i) {
    const int n = MultiByteToWideChar(CP_ACP, 0, argv[i], -1, nullptr, 0);
    std::wstring arg(n > 0 ? n - 1 : 0, L'\0');
    MultiByteToWideChar(CP_ACP, 0, argv[i], -1, arg.data(), n);
    args.push_back(arg);
  }
  return args;
}

}  // namespace

// Whether `license <command>` is the command and the variable of a failure to make is set.
bool LicenceCommandFails(const wchar_t* variable, const wchar_t* command, int argc, wchar_t** argv,
                         int first) {
  return !Variable(variable).empty() && first + 1 < argc && std::wstring(argv[first]) == L"license" &&
         std::wstring(argv[first + 1]) == command;
}

// For tests of a Java start that fails under load: with ORVANDEL_STANDIN_INFO_FAILS set,
// `license info` alone fails as a launcher does, in English on standard error, exit code 1.
bool InfoFailsAsLauncher(int argc, wchar_t** argv, int first) {
  if (!LicenceCommandFails(L"ORVANDEL_STANDIN_INFO_FAILS", L"info", argc, argv, first)) return false;
  Err(L"Error occurred during initialization of VM");
  Err(L"Could not reserve enough space for 2097152KB object heap");
  return true;
}

int Java(int argc, wchar_t** argv) {
  AnnounceEnvironmentOptions();
  if (argc == 2 && std::wstring(argv[1]) == L"-version") {
    LogCommand(argc, argv, 1);
    Err(L"java version \"1.8.0_212\"");
    Err(L"Orvandel stand-in runtime (build 1.8.0_212-standin)");
#ifdef _WIN64
    Err(L"Stand-in 64-Bit VM (build 25.212-standin, mixed mode)");  // as a 64-bit runtime says
#else
    Err(L"Stand-in VM (build 25.212-standin, mixed mode)");
#endif
    return 0;
  }
  // java -De1c.ring.location=<ring> -cp <ring>\lib\boot\* com.e1c.ring.cli.boot.RingBootstrap ...
  const std::wstring locationKey = L"-De1c.ring.location=";
  const bool shape = argc >= 5 && std::wstring(argv[1]).starts_with(locationKey) &&
                     std::wstring(argv[2]) == L"-cp" &&
                     std::wstring(argv[4]) == L"com.e1c.ring.cli.boot.RingBootstrap";
  if (!shape) {
    Err(L"Error: Could not find or load main class");
    return 1;
  }
  const std::wstring location = std::wstring(argv[1]).substr(locationKey.size());
  std::wstring classPath = argv[3];
  if (!IsFolder(location) || !classPath.ends_with(L"\\*") ||
      !IsFile(classPath.substr(0, classPath.size() - 1) + L"com.e1c.ring.cli.boot-0.17.0-1.jar")) {
    Err(L"Error: Could not find or load main class com.e1c.ring.cli.boot.RingBootstrap");
    return 1;
  }
  LogCommand(argc, argv, 5);
  const unsigned long long started = NowMs();
  DelayIfAsked();
  BurnIfAsked();
  if (InfoFailsAsLauncher(argc, argv, 5)) return 1;
  const int code = Ring(argc, argv, 5);
  LogCommandTimes(argc, argv, 5, started);
  // With ORVANDEL_STANDIN_LIST_FAILS set, `license list` ends with 1 after its usual output.
  return code == 0 && LicenceCommandFails(L"ORVANDEL_STANDIN_LIST_FAILS", L"list", argc, argv, 5) ? 1 : code;
}

int main(int argc, char** argv) {
  std::vector<std::wstring> args = WideArguments(argc, argv);
  std::vector<wchar_t*> pointers;
  for (auto& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  return Java(argc, pointers.data());
}
