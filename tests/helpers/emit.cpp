// A child for the command runner's tests. Each argument is one step, done in order:
//   o<hex>   write these bytes to standard output      e<hex>  the same to standard error
//   n<count> write `count` bytes of kPattern to standard output in one write
//   i<count> write `count` numbered lines, one write each, alternately to output and error
//   s<ms>    sleep                                     h       hang (sleep two minutes)
//   g<steps> start this program again with <steps> (comma-separated), inheriting the output
//   b<steps> the same in the background, on NUL and inheriting nothing, as a desktop's explorer
//   p        write "<own pid> <last started pid>\n"    w       write "<dwFlags> <wShowWindow>\n"
//   d<pid>   give process <pid> a copy of the output handle and write its value "<handle>\n"
//   k<value> write "kept" to the handle of that (decimal) value, as one the parent never meant to give
//   v<name>  write "<name>=<value>\n" of that environment variable, or "<name> unset\n"
//   c        write the current directory and "\n" (in the ANSI code page)
//   x<code>  end now with this exit code (without the step, 0)
//   r<ms>    wait until the reader has taken all that was written to standard output, at most <ms>
//            (no pipe's reading end to look at: says so on standard output instead)
// Writes go straight to the handles (no runtime buffering), so their order is the order here.
#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include <string>

namespace {

// "Ошибка 0123456789" and CR LF in Windows-1251.
const char kPattern[] = "\xCE\xF8\xE8\xE1\xEA\xE0 0123456789\r\n";

DWORD lastStarted = 0;

void Write(DWORD which, const std::string& bytes) {
  DWORD written = 0;
  WriteFile(GetStdHandle(which), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::string FromHex(const wchar_t* hex) {
  std::string bytes;
  for (; hex[0] && hex[1]; hex += 2) bytes += static_cast<char>(std::stoi(std::wstring(hex, 2), nullptr, 16));
  return bytes;
}

void Start(std::wstring steps, bool inheriting) {
  for (wchar_t& c : steps)
    if (c == L',') c = L' ';
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(self) + L"\" " + steps;
  const HANDLE nul =
      inheriting ? nullptr
                 : CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheriting ? GetStdHandle(STD_INPUT_HANDLE) : nul;
  startup.hStdOutput = inheriting ? GetStdHandle(STD_OUTPUT_HANDLE) : nul;
  startup.hStdError = inheriting ? GetStdHandle(STD_ERROR_HANDLE) : nul;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, inheriting, inheriting ? 0 : DETACHED_PROCESS,
                     nullptr, nullptr, &startup, &process)) {
    lastStarted = process.dwProcessId;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  if (nul) CloseHandle(nul);
}

std::wstring PipeName(HANDLE pipe) {
  alignas(FILE_NAME_INFO) char info[sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(wchar_t)];
  if (!GetFileInformationByHandleEx(pipe, FileNameInfo, info, sizeof info)) return {};
  const auto* name = reinterpret_cast<const FILE_NAME_INFO*>(info);
  return std::wstring(name->FileName, name->FileNameLength / sizeof(wchar_t));
}

DWORD ParentPid() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD parent = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    if (entry.th32ProcessID == GetCurrentProcessId()) parent = entry.th32ParentProcessID;
  CloseHandle(snapshot);
  return parent;
}

// The reading end of standard output's pipe: the write end cannot tell what is unread, so
// the end of the same pipe that can be peeked is taken from the process that started us.
HANDLE ReadEnd() {
  static HANDLE found = [] {
    const std::wstring name = PipeName(GetStdHandle(STD_OUTPUT_HANDLE));
    const HANDLE parent = OpenProcess(PROCESS_DUP_HANDLE, FALSE, ParentPid());
    if (name.empty() || !parent) return HANDLE(nullptr);
    for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
      HANDLE copy = nullptr;
      if (!DuplicateHandle(parent, reinterpret_cast<HANDLE>(value), GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        continue;
      DWORD unread = 0;
      if (GetFileType(copy) == FILE_TYPE_PIPE && PipeName(copy) == name &&
          PeekNamedPipe(copy, nullptr, 0, nullptr, &unread, nullptr)) {
        CloseHandle(parent);
        return copy;
      }
      CloseHandle(copy);
    }
    CloseHandle(parent);
    return HANDLE(nullptr);
  }();
  return found;
}

// Without a reading end to look at, nothing can be waited for: that is said in the output
// itself, so that a test counting on separate reads fails instead of passing by luck.
void WaitUntilRead(DWORD limit) {
  if (!ReadEnd()) {
    Write(STD_OUTPUT_HANDLE, "[emit: no reading end of standard output to wait on]");
    return;
  }
  const ULONGLONG until = GetTickCount64() + limit;
  DWORD unread = 0;
  while (PeekNamedPipe(ReadEnd(), nullptr, 0, nullptr, &unread, nullptr) && unread > 0 &&
         GetTickCount64() < until)
    Sleep(1);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) {
    const wchar_t* arg = argv[i];
    const wchar_t* rest = arg + 1;
    switch (arg[0]) {
      case L'o':
        Write(STD_OUTPUT_HANDLE, FromHex(rest));
        break;
      case L'e':
        Write(STD_ERROR_HANDLE, FromHex(rest));
        break;
      case L'n': {
        std::string bytes;
        for (int k = 0, n = _wtoi(rest); k < n; ++k) bytes += kPattern[k % (sizeof kPattern - 1)];
        Write(STD_OUTPUT_HANDLE, bytes);
        break;
      }
      case L'i':
        for (int k = 1, n = _wtoi(rest); k <= n; ++k)
          Write(k % 2 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE,
                (k % 2 ? "out " : "err ") + std::to_string(k) + "\n");
        break;
      case L's':
        Sleep(_wtoi(rest));
        break;
      case L'h':
        Sleep(120000);
        break;
      case L'x':
        return _wtoi(rest);
      case L'r':
        WaitUntilRead(_wtoi(rest));
        break;
      case L'g':
      case L'b':
        Start(rest, arg[0] == L'g');
        break;
      case L'p':
        Write(STD_OUTPUT_HANDLE,
              std::to_string(GetCurrentProcessId()) + " " + std::to_string(lastStarted) + "\n");
        break;
      case L'c': {
        char folder[MAX_PATH];
        const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
        Write(STD_OUTPUT_HANDLE, std::string(folder, length < MAX_PATH ? length : 0) + "\n");
        break;
      }
      case L'd': {
        HANDLE target = OpenProcess(PROCESS_DUP_HANDLE, FALSE, static_cast<DWORD>(_wtoi(rest)));
        HANDLE copy = nullptr;
        DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_OUTPUT_HANDLE), target, &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        Write(STD_OUTPUT_HANDLE, std::to_string(reinterpret_cast<uintptr_t>(copy)) + "\n");
        break;
      }
      case L'k': {
        DWORD written = 0;
        const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(_wtoi64(rest)));
        Write(STD_OUTPUT_HANDLE,
              WriteFile(handle, "kept", 4, &written, nullptr) ? "written\n" : "not held\n");
        break;
      }
      case L'v': {
        wchar_t value[4096];
        const DWORD n = GetEnvironmentVariableW(rest, value, 4096);
        std::wstring line =
            std::wstring(rest) + (n ? L"=" + std::wstring(value, n) : std::wstring(L" unset")) + L"\n";
        Write(STD_OUTPUT_HANDLE, std::string(line.begin(), line.end()));
        break;
      }
      case L'w': {
        STARTUPINFOW startup{};
        GetStartupInfoW(&startup);
        Write(STD_OUTPUT_HANDLE,
              std::to_string(startup.dwFlags) + " " + std::to_string(startup.wShowWindow) + "\n");
        break;
      }
    }
  }
  return 0;
}
