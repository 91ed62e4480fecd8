// Natively the core's file-name comparison, which under Windows is the system's, is the stand-in.
#include "FileNameStandIn.h"
#include "core/Text.h"

namespace orv {

bool SameFileName(std::wstring_view a, std::wstring_view b) { return test::StandInSameFileName(a, b); }

}  // namespace orv
