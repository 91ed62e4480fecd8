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

// From now on a processor fault in the program's own code, on any thread, is raised as an
// EProcessorFault where it happened, so that it takes the path of every other error: the error
// box of a handler, the start-up error box and exit code 1, or a worker's error handed to the
// thread that waits for it. What nobody handles takes the last chance: a fault in another
// module (7z.dll, a system library), which cannot be unwound reliably, and every error that
// ends in std::terminate (an uncaught C++ exception on any thread). It runs the clean-up
// (SetLastChanceCleanUp) once, shows the box the error would have given and ends the process
// with exit code 1.
void InstallProcessorFaultHandling();

// What the last chance runs once before the process ends: the tools ended and the machine
// restored. Set once they are in place.
void SetLastChanceCleanUp(std::function<void()> cleanUp);

// For a run that never waits for a person (the report mode): from now on the last chance
// hands the error to `report` (a line on standard error) instead of a box, runs the clean-up,
// and ends the process with `exitCode`.
void ReportUnhandledFaultsWithoutBox(std::function<void(const std::exception_ptr&)> report, UINT exitCode);

}  // namespace orv
