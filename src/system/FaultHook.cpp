/*
 * Holds two process-wide hooks, both null until set: one is called at named points, the other may
 * replace a setting's value, which otherwise stays the caller's default.
 */
#include "system/FaultHook.h"

#include <atomic>

namespace orv {
namespace {
std::atomic<FaultPointFunction> lowerPoints{nullptr};
std::atomic<FaultSettingFunction> faultSettings{nullptr};
}  // namespace

void SetLowerFaultPoints(FaultPointFunction points) { lowerPoints = points; }

void LowerFaultPoint(const wchar_t* where) {
  // Copied to a local first, so the test and the call see the same pointer.
  if (const FaultPointFunction points = lowerPoints) points(where);
}

}  // namespace orv

namespace orv {

void SetFaultSettings(FaultSettingFunction settings) { faultSettings = settings; }

DWORD FaultSetting(const wchar_t* name, DWORD otherwise) {
  const FaultSettingFunction settings = faultSettings;
  return settings ? settings(name, otherwise) : otherwise;
}

}  // namespace orv
