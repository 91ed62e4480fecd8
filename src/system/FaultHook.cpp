#include "system/FaultHook.h"

#include <atomic>

namespace orv {
namespace {
std::atomic<FaultPointFunction> lowerPoints{nullptr};
}  // namespace

void SetLowerFaultPoints(FaultPointFunction points) { lowerPoints = points; }

void LowerFaultPoint(const wchar_t* where) {
  if (const FaultPointFunction points = lowerPoints) points(where);
}

}  // namespace orv
