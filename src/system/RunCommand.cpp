#include "system/RunCommand.h"

#include <windows.h>

#include <thread>
#include <vector>

#include "system/Encoding.h"

namespace orv {
namespace {

struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  explicit Handle(HANDLE value) : h(value) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  void Close() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = nullptr;
  }
};

// Ends the job when the time limit passes before `Stop` is called.
class Watchdog {
public:
  Watchdog(HANDLE job, std::chrono::milliseconds limit)
      : stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), thread_([this, job, limit] {
          if (WaitForSingleObject(stop_.h, static_cast<DWORD>(limit.count())) == WAIT_TIMEOUT)
            TerminateJobObject(job, 1);
        }) {}
  ~Watchdog() {
    SetEvent(stop_.h);
    thread_.join();
  }

private:
  Handle stop_;
  std::thread thread_;
};

HANDLE MakeKillOnCloseJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

}  // namespace

std::wstring RunCommand(const std::wstring& commandLine, std::chrono::milliseconds timeLimit) {
  std::wstring output;

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  Handle readEnd, writeEnd;
  if (!CreatePipe(&readEnd.h, &writeEnd.h, &inherit, 0)) return output;

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd.h;
  startup.hStdError = writeEnd.h;
  PROCESS_INFORMATION process{};

  // Suspended until it is in the job, so nothing it starts can escape the time limit.
  Handle job(MakeKillOnCloseJob());
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(L'\0');
  const BOOL started = CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                                      nullptr, nullptr, &startup, &process);
  Handle processHandle(process.hProcess), threadHandle(process.hThread);
  writeEnd.Close();
  if (!started) return output;
  AssignProcessToJobObject(job.h, process.hProcess);
  ResumeThread(process.hThread);

  Watchdog watchdog(job.h, timeLimit);
  char chunk[257];
  DWORD read = 0;
  while (ReadFile(readEnd.h, chunk, 256, &read, nullptr) && read > 0) {
    chunk[read] = '\0';
    // A zero byte ends the chunk: the rest of this read is dropped.
    output += AnsiToWide(std::string_view(chunk));
  }
  return output;
}

}  // namespace orv
