#include "FaultPoints.h"

namespace orv {

void FaultPoint(const wchar_t* /*where*/) {}

}  // namespace orv
