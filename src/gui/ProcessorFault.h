#pragma once
#include <windows.h>

#include <exception>
#include <functional>
#include <string>

#include "core/Error.h"

namespace orv {

// A processor exception (access violation, division by zero, ...) as an error of the program:
// its class names the kind, its raise site is the faulting instruction.
class EProcessorFault : public Exception {
 public:
  EProcessorFault(const wchar_t* className, std::wstring message, const void* address)
      : Exception(std::move(message), address), className_(className) {}
  const wchar_t* ClassName() const override { return className_; }

 private:
  const wchar_t* className_;
};

// The error a processor exception stands for; nullptr for codes that are no processor fault
// of the program's (a breakpoint, a stack overflow, a C++ exception).
const wchar_t* FaultClassName(DWORD code);
std::wstring FaultMessage(const EXCEPTION_RECORD& record);

// From now on a processor fault in the program's own code is raised as an EProcessorFault
// where it happened, so that it takes the path of every other error: the error box of a
// handler, or the start-up error box and exit code 1. A fault in another module (7z.dll, a
// system library) cannot be unwound reliably: it shows the same box and ends the process with
// exit code 1.
void InstallProcessorFaultHandling();

// For a run that never waits for a person (the report mode): from now on a fault that
// nobody handled, on any thread, is handed to `report` (a line on standard error, the
// clean-up) instead of a box, and the process ends with `exitCode`.
void ReportUnhandledFaultsWithoutBox(std::function<void(const std::exception_ptr&)> report, UINT exitCode);

}  // namespace orv
