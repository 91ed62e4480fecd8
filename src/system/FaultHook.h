#pragma once
// Fault points below the program's top level, for the fault test program (src/FaultPoints.h):
// it hands its points down once at start; the shipped program never does, and then these do
// nothing.
#include <windows.h>

namespace orv {

using FaultPointFunction = void (*)(const wchar_t* where);
void SetLowerFaultPoints(FaultPointFunction points);

// "extract-write" in the extraction's output stream, "extract-worker" and
// "extract-worker-done" on an extraction worker as its share starts and ends, "ring-folders"
// between the start's read of ring's files and the making of its folders, "read-worker" on a
// licence-reading worker, "list <name>" before a folder named on the way in is listed (a point
// that leaves ERROR_ACCESS_DENIED as the last error fails the listing), "save-place-held" once
// a save place is checked and held, before the report is written there.
void LowerFaultPoint(const wchar_t* where);

// A setting the fault test program gives to make a long wait short ("close-lock-wait-ms", the
// close's wait for the machine lock); `otherwise` in the shipped program.
using FaultSettingFunction = DWORD (*)(const wchar_t* name, DWORD otherwise);
void SetFaultSettings(FaultSettingFunction settings);
DWORD FaultSetting(const wchar_t* name, DWORD otherwise);

}  // namespace orv
