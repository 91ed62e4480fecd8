#pragma once
// The faulting test build of the program, OrvandelFaults.exe: the environment variable
// ORVANDEL_TEST_FAULT chooses a deliberate processor fault. The shipped program has none.
//   start-up          a write through a null pointer in our own code, before deployment
//   start-up-foreign  the same inside a library of the system, before deployment
//   handler           the "?" button's handler faults in our own code
//   report            /report faults in our own code once the tools are in place
//   report-foreign    the same inside a library of the system
//   main-window       an error once the main window is made, before the splash goes: a
//                     start-up that fails after deployment
namespace orv::test {

// Called by the start-up sequence at "start-up" and, once the main window exists, at
// "handler"; by the report mode at "report".
void FaultPoint(const wchar_t* where);

}  // namespace orv::test
