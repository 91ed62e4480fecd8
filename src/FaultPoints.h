#pragma once
// The places where the fault test program, OrvandelFaults.exe, makes its deliberate faults.
// Each program links one definition: Orvandel.exe the one of NoFaults.cpp, where nothing
// happens; the test program its own, built from the same sources otherwise.
namespace orv {

// Called first of all at "entry" (where the test program hands its points to the lower layers,
// system/FaultHook.h), by either front end's splash at "start-up" (before deployment), once
// the main window exists at "handler", and by the report mode first thing at "report-start"
// and once the tools are in place at "report".
void FaultPoint(const wchar_t* where);

}  // namespace orv
