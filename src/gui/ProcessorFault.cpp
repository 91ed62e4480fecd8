#include "gui/ProcessorFault.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <iterator>

#include "gui/Application.h"
#include "gui/StartupError.h"

namespace orv {
namespace {

struct FaultKind {
  DWORD code;
  const wchar_t* className;
  const wchar_t* message;  // nullptr: "External exception" and the code
};

// A stack overflow is left out: its guard page is used up, nothing more can run on that stack.
const FaultKind kFaults[] = {
    {EXCEPTION_ACCESS_VIOLATION, L"EAccessViolation", nullptr},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, L"EDivByZero", L"Division by zero"},
    {EXCEPTION_INT_OVERFLOW, L"EIntOverflow", L"Integer overflow"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, L"ERangeError", L"Range check error"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, L"EZeroDivide", L"Floating point division by zero"},
    {EXCEPTION_FLT_OVERFLOW, L"EOverflow", L"Floating point overflow"},
    {EXCEPTION_FLT_UNDERFLOW, L"EUnderflow", L"Floating point underflow"},
    {EXCEPTION_FLT_INVALID_OPERATION, L"EInvalidOp", L"Invalid floating point operation"},
    {EXCEPTION_FLT_DENORMAL_OPERAND, L"EInvalidOp", L"Invalid floating point operation"},
    {EXCEPTION_FLT_INEXACT_RESULT, L"EInvalidOp", L"Invalid floating point operation"},
    {EXCEPTION_FLT_STACK_CHECK, L"EInvalidOp", L"Invalid floating point operation"},
    {EXCEPTION_PRIV_INSTRUCTION, L"EPrivilege", L"Privileged instruction"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, L"EExternalException", nullptr},
    {EXCEPTION_IN_PAGE_ERROR, L"EExternalException", nullptr},
    {EXCEPTION_DATATYPE_MISALIGNMENT, L"EExternalException", nullptr},
};

const FaultKind* KindOf(DWORD code) {
  for (const FaultKind& kind : kFaults)
    if (kind.code == code) return &kind;
  return nullptr;
}

std::wstring Hex(ULONG_PTR value) {
  wchar_t text[24];
  swprintf(text, std::size(text), L"%0*llX", static_cast<int>(sizeof(void*) * 2),
           static_cast<unsigned long long>(value));
  return text;
}

// Set by the report mode: no box, this instead.
std::function<void(const std::exception_ptr&)> reportWithoutBox;
UINT exitWithoutBox = 1;
// Run once before the process ends, once the tools are in place.
std::function<void()> lastChanceCleanUp;

// The faults being raised, one slot per faulting thread: a thread's own storage would be
// made on first use, inside the fault handler, perhaps with the heap's lock held.
struct PendingFault {
  std::atomic<DWORD> thread{0};
  EXCEPTION_RECORD record{};
};
PendingFault pendingFaults[32];

PendingFault* SlotForThisThread() {
  const DWORD self = GetCurrentThreadId();
  for (PendingFault& slot : pendingFaults) {
    DWORD free = 0;
    if (slot.thread == self || slot.thread.compare_exchange_strong(free, self)) return &slot;
  }
  return nullptr;
}

[[noreturn]] __attribute__((noinline)) void RaisePending() {
  PendingFault* slot = SlotForThisThread();
  const EXCEPTION_RECORD record = slot->record;
  slot->thread = 0;
  throw EProcessorFault(FaultClassName(record.ExceptionCode), FaultMessage(record), record.ExceptionAddress);
}

// First in line, before any frame handler: a fault in our own code is turned into a call of
// RaisePending from the faulting instruction, so the unwinder walks out of the faulting
// function as out of any call (the build makes trapping instructions unwind points).
LONG CALLBACK OnProcessorFault(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD& record = *info->ExceptionRecord;
  if (!KindOf(record.ExceptionCode) || ModuleAt(record.ExceptionAddress) != GetModuleHandleW(nullptr))
    return EXCEPTION_CONTINUE_SEARCH;
  PendingFault* slot = SlotForThisThread();
  if (!slot) return EXCEPTION_CONTINUE_SEARCH;  // more threads faulting at once than slots: the last chance
  slot->record = record;
  // One past the faulting instruction: the unwinder looks up the instruction before a return
  // address, which is then the faulting one.
  const auto returnTo = reinterpret_cast<ULONG_PTR>(record.ExceptionAddress) + 1;
  CONTEXT& context = *info->ContextRecord;
#ifdef _WIN64
  // RaisePending must start on a stack aligned as after a call. Inside a function with a frame
  // the stack is 16-byte aligned and the fault becomes a call from it. Off by 8, the function
  // has no frame (nothing to clean up) and its return address is on top: the raise then comes
  // from the call of that function instead.
  if (context.Rsp % 16 == 0) {
    context.Rsp -= sizeof returnTo;
    *reinterpret_cast<ULONG_PTR*>(context.Rsp) = returnTo;
  }
  context.Rip = reinterpret_cast<ULONG_PTR>(&RaisePending);
#else
  context.Esp -= sizeof(ULONG_PTR);
  *reinterpret_cast<ULONG_PTR*>(context.Esp) = returnTo;
  context.Eip = reinterpret_cast<ULONG_PTR>(&RaisePending);
#endif
  return EXCEPTION_CONTINUE_EXECUTION;
}

void RunLastChanceCleanUp() noexcept {
  try {
    if (lastChanceCleanUp) lastChanceCleanUp();
  } catch (...) {
  }
}

// One way out for everything nobody handled, on any thread: the clean-up once, then the line of
// the report mode or the box the error would have given, then the end. A second fault while
// the first is being handled ends the process at once on the same thread, and waits for the
// first to end it on any other.
[[noreturn]] void LastChance(const std::exception_ptr& error) noexcept {
  static std::atomic<DWORD> handling{0};
  const UINT exitCode = reportWithoutBox ? exitWithoutBox : 1;
  DWORD first = 0;
  if (!handling.compare_exchange_strong(first, GetCurrentThreadId())) {
    if (first == GetCurrentThreadId()) TerminateProcess(GetCurrentProcess(), exitCode);
    for (;;) Sleep(INFINITE);
  }
  try {
    if (reportWithoutBox) {
      reportWithoutBox(error);
      RunLastChanceCleanUp();
    } else {
      // The machine first: the box may wait for a person for long.
      RunLastChanceCleanUp();
      if (App().Running())
        App().ShowException(error);
      else
        ShowStartupError(error);
    }
  } catch (...) {
  }
  TerminateProcess(GetCurrentProcess(), exitCode);
  for (;;) Sleep(INFINITE);
}

// Last in line, for a fault nobody handled: in a module of others, or on a thread with no
// handler of its own. Not reached while a debugger is attached: it takes the fault.
LONG WINAPI OnUnhandledFault(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD& record = *info->ExceptionRecord;
  const wchar_t* className = FaultClassName(record.ExceptionCode);
  if (!className) return EXCEPTION_CONTINUE_SEARCH;
  LastChance(
      std::make_exception_ptr(EProcessorFault(className, FaultMessage(record), record.ExceptionAddress)));
}

// An error that nothing caught, on any thread, and whatever else ends in std::terminate.
[[noreturn]] void OnTerminate() noexcept {
  std::exception_ptr error = std::current_exception();
  if (!error) error = std::make_exception_ptr(Exception(L"Abnormal program termination"));
  LastChance(error);
}

}  // namespace

const wchar_t* FaultClassName(DWORD code) {
  const FaultKind* kind = KindOf(code);
  return kind ? kind->className : nullptr;
}

std::wstring FaultMessage(const EXCEPTION_RECORD& record) {
  const FaultKind* kind = KindOf(record.ExceptionCode);
  if (kind && kind->message) return kind->message;
  if (record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record.NumberParameters < 2)
    return L"External exception " + Hex(record.ExceptionCode).substr(sizeof(void*) * 2 - 8);
  const ULONG_PTR access = record.ExceptionInformation[0];
  const wchar_t* what = access == 1 ? L"Write" : access == 8 ? L"Execution" : L"Read";
  return L"Access violation at address " + Hex(reinterpret_cast<ULONG_PTR>(record.ExceptionAddress)) +
         L" in module '" + ModuleFileName(ModuleAt(record.ExceptionAddress)) + L"'. " + what +
         L" of address " + Hex(record.ExceptionInformation[1]);
}

void ReportUnhandledFaultsWithoutBox(std::function<void(const std::exception_ptr&)> report, UINT exitCode) {
  reportWithoutBox = std::move(report);
  exitWithoutBox = exitCode;
}

void SetLastChanceCleanUp(std::function<void()> cleanUp) { lastChanceCleanUp = std::move(cleanUp); }

void InstallProcessorFaultHandling() {
  static const bool installed = [] {
    AddVectoredExceptionHandler(1, OnProcessorFault);
    SetUnhandledExceptionFilter(OnUnhandledFault);
    std::set_terminate(OnTerminate);
    return true;
  }();
  (void)installed;
}

}  // namespace orv
