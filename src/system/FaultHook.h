#pragma once
// Fault points below the program's top level, for the fault test program (src/FaultPoints.h):
// it hands its points down once at start; the shipped program never does, and then these do
// nothing.
namespace orv {

using FaultPointFunction = void (*)(const wchar_t* where);
void SetLowerFaultPoints(FaultPointFunction points);

// "extract-write" in the extraction's output stream, "extract-worker" on an extraction
// worker, "ring-folders" between the start's read of ring's files and the making of its folders,
// "read-worker" on a licence-reading worker, "list <name>" before a folder named on the way in is listed (a
// point that leaves ERROR_ACCESS_DENIED as the last error fails the listing).
void LowerFaultPoint(const wchar_t* where);

}  // namespace orv
