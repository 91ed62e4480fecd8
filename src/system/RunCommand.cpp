#include "system/RunCommand.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/Commands.h"
#include "system/Encoding.h"
#include "system/Handle.h"
#include "system/WindowsAlive.h"

namespace orv {
namespace {

HANDLE MakeKillOnCloseJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

// An anonymous pipe cannot be read with a time limit, so the pipe is a named one of our own
// whose read end (not inherited) is read overlapped. The write end is inheritable.
bool MakePipe(Handle& readEnd, Handle& writeEnd) {
  static std::atomic<unsigned> counter{0};
  const std::wstring name =
      L"\\\\.\\pipe\\orvandel-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
  readEnd = Handle(CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 0, 4096, 0, nullptr));
  if (!readEnd) return false;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  writeEnd = Handle(
      CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return writeEnd.Valid();
}

std::wstring OurEnvironmentBlock() {
  wchar_t* strings = GetEnvironmentStringsW();
  if (!strings) return std::wstring(1, L'\0');
  const wchar_t* end = strings;
  while (*end) end += wcslen(end) + 1;
  std::wstring block(static_cast<const wchar_t*>(strings), end + 1);
  FreeEnvironmentStringsW(strings);
  return block;
}

// What a child may inherit: its own pipe's write end and a copy of our standard input, and
// nothing else, whatever other threads make inheritable meanwhile. Console handles of Windows 7
// (their two low bits set) are no real handles: they cannot be listed and come with the console.
class InheritOnly {
 public:
  InheritOnly(HANDLE writeEnd, HANDLE input) {
    HANDLE copy = nullptr;
    if (input && input != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), input, GetCurrentProcess(), &copy, 0, TRUE,
                        DUPLICATE_SAME_ACCESS)) {
      input_ = Handle(copy);
      if ((reinterpret_cast<ULONG_PTR>(copy) & 3) != 3) listed_.push_back(copy);
    }
    listed_.push_back(writeEnd);
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    list_ = list;
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, listed_.data(),
                                   listed_.size() * sizeof(HANDLE), nullptr, nullptr))
      Drop();
  }
  ~InheritOnly() { Drop(); }
  InheritOnly(const InheritOnly&) = delete;
  InheritOnly& operator=(const InheritOnly&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST List() const { return list_; }
  HANDLE Input() const { return input_.Get(); }

 private:
  void Drop() {
    if (list_) DeleteProcThreadAttributeList(list_);
    list_ = nullptr;
  }
  Handle input_;
  std::vector<HANDLE> listed_;
  std::vector<char> buffer_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// The jobs of the commands that run now, for EndCommands on another thread.
struct CommandJobs {
  std::mutex guard;
  std::vector<HANDLE> jobs;
  bool ended = false;
};
CommandJobs& RunningJobs() {
  static CommandJobs jobs;
  return jobs;
}

// Resumed under the lock EndCommands holds: either EndCommands finds the program in the job
// and ends it, or the program finds the commands ended and never runs.
bool ResumeUnlessEnded(HANDLE process, HANDLE thread) {
  const std::lock_guard lock(RunningJobs().guard);
  if (RunningJobs().ended) {
    TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
    return false;
  }
  ResumeThread(thread);
  return true;
}

// Started suspended and put into the job before it runs, so nothing it starts escapes.
bool Start(const std::wstring& commandLine, const std::wstring& currentFolder, HANDLE writeEnd, HANDLE job,
           Handle& process) {
  const InheritOnly inherited(writeEnd, GetStdHandle(STD_INPUT_HANDLE));
  if (!inherited.List()) return false;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.StartupInfo.wShowWindow = SW_HIDE;
  startup.StartupInfo.hStdInput = inherited.Input();
  startup.StartupInfo.hStdOutput = writeEnd;
  startup.StartupInfo.hStdError = writeEnd;
  startup.lpAttributeList = inherited.List();
  PROCESS_INFORMATION created{};
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  std::wstring environment = ToolEnvironment(OurEnvironmentBlock());
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                      CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                      environment.data(), currentFolder.empty() ? nullptr : currentFolder.c_str(),
                      &startup.StartupInfo, &created))
    return false;
  process = Handle(created.hProcess);
  Handle thread(created.hThread);
  // Outside the job nothing would end it, or what it starts, at a limit (Windows 7 inside a
  // job of its own, such as a scheduled task's): it is not let run at all.
  if (!job || !AssignProcessToJobObject(job, created.hProcess)) {
    TerminateProcess(created.hProcess, 1);
    WaitForSingleObject(created.hProcess, INFINITE);
    return false;
  }
  return ResumeUnlessEnded(created.hProcess, created.hThread);
}

// Reads the pipe until every holder has closed it (a read fails) or a limit is reached.
class PipeReader {
 public:
  PipeReader(HANDLE pipe, const CommandLimits& limits)
      : pipe_(pipe), limits_(limits), done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

  CommandResult Read() {
    const auto deadline = std::chrono::steady_clock::now() + limits_.time;
    CommandResult result;
    OutputBytes output;
    for (;;) {
      DWORD got = 0;
      if (!ReadChunk(deadline, got)) {
        if (pending_) result.end = CommandEnd::TimeLimit;
        break;
      }
      // A read of no bytes is a write of none at the other end (the pipe's end is an error):
      // the reading goes on, within the time limit.
      if (got == 0) {
        if (std::chrono::steady_clock::now() < deadline) continue;
        result.end = CommandEnd::TimeLimit;
        break;
      }
      if (kept_ + got > limits_.outputBytes) {
        Keep(output, static_cast<DWORD>(limits_.outputBytes - kept_));
        result.end = CommandEnd::OutputCap;
        break;
      }
      Keep(output, got);
    }
    Abandon();
    result.output = output.Text(GetACP());
    return result;
  }

 private:
  // False when the pipe is closed or broken, or the deadline passed with the read pending.
  bool ReadChunk(std::chrono::steady_clock::time_point deadline, DWORD& got) {
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = done_.Get();
    ResetEvent(done_.Get());
    if (!ReadFile(pipe_, chunk_, 256, nullptr, &overlapped_)) {
      if (GetLastError() != ERROR_IO_PENDING) return false;
      pending_ = true;
      if (!WaitKeepingWindowsAlive(done_.Get(), deadline)) return false;
    }
    pending_ = false;
    return GetOverlappedResult(pipe_, &overlapped_, &got, FALSE) != FALSE;
  }

  void Keep(OutputBytes& output, DWORD count) {
    kept_ += count;
    output.AddRead(chunk_, count);
  }

  // A read still pending at the limit is cancelled, and waited for, before its buffer goes.
  void Abandon() {
    if (!pending_) return;
    CancelIo(pipe_);
    DWORD ignored = 0;
    GetOverlappedResult(pipe_, &overlapped_, &ignored, TRUE);
    pending_ = false;
  }

  HANDLE pipe_;
  CommandLimits limits_;
  Handle done_;
  OVERLAPPED overlapped_{};
  bool pending_ = false;
  size_t kept_ = 0;
  char chunk_[256];
};

// False once EndCommands has run: nothing is started after it.
bool Enter(HANDLE job) {
  const std::lock_guard lock(RunningJobs().guard);
  if (RunningJobs().ended) return false;
  RunningJobs().jobs.push_back(job);
  return true;
}

// True when EndCommands ended the command.
bool Leave(HANDLE job) {
  const std::lock_guard lock(RunningJobs().guard);
  std::erase(RunningJobs().jobs, job);
  return RunningJobs().ended;
}

// Their files in the working folder are deleted next: waited for until they are gone.
void WaitUntilEmpty(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  for (int i = 0; i < 250; ++i) {
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr) ||
        info.ActiveProcesses == 0)
      return;
    Sleep(20);
  }
}

}  // namespace

void OutputBytes::AddRead(const char* bytes, size_t count) {
  const std::string_view read(bytes, count);
  bytes_ += read.substr(0, read.find('\0'));
}

std::wstring OutputBytes::Text(unsigned codePage) const { return DecodeBytes(codePage, bytes_); }

bool CommandsEnded() {
  const std::lock_guard lock(RunningJobs().guard);
  return RunningJobs().ended;
}

void EndCommands() {
  const std::lock_guard lock(RunningJobs().guard);
  RunningJobs().ended = true;
  for (HANDLE job : RunningJobs().jobs) TerminateJobObject(job, 1);
  for (HANDLE job : RunningJobs().jobs) WaitUntilEmpty(job);
}

CommandResult RunCommand(const std::wstring& commandLine, const CommandLimits& limits,
                         const std::wstring& currentFolder) {
  Handle readEnd, job(MakeKillOnCloseJob()), process;
  if (!Enter(job.Get())) return {L"", CommandEnd::NotStarted};
  bool started = false;
  {
    // Closed here at once: only the child holds the write end while it runs.
    Handle writeEnd;
    started =
        MakePipe(readEnd, writeEnd) && Start(commandLine, currentFolder, writeEnd.Get(), job.Get(), process);
  }
  if (!started) return {L"", Leave(job.Get()) ? CommandEnd::Ended : CommandEnd::NotStarted};

  const auto deadline = std::chrono::steady_clock::now() + limits.time;
  PipeReader reader(readEnd.Get(), limits);
  CommandResult result = reader.Read();
  // A closed output is not yet an end: the exit code says how the program itself ended.
  if (result.end == CommandEnd::Finished) {
    DWORD code = STILL_ACTIVE;
    if (!WaitKeepingWindowsAlive(process.Get(), deadline) || !GetExitCodeProcess(process.Get(), &code))
      result.end = CommandEnd::TimeLimit;
    result.exitCode = code;
  }
  if (Leave(job.Get())) result.end = CommandEnd::Ended;
  // At a limit the tree goes now; otherwise whatever is left of it goes with the job.
  if (result.CutShort()) TerminateJobObject(job.Get(), 1);
  return result;
}

}  // namespace orv
