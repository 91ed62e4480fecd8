#include "ToolsCleanUp.h"

#include <mutex>
#include <optional>
#include <utility>

namespace orv {
namespace {

struct Armed {
  std::recursive_mutex guard;  // a fault inside the removal comes back on the same thread
  std::optional<BaseLocations> at;
};
Armed& Now() {
  static Armed armed;
  return armed;
}

}  // namespace

void ArmToolsRemoval(const BaseLocations& at) {
  const std::lock_guard lock(Now().guard);
  Now().at = at;
}

void RemoveToolsOnce() {
  const std::lock_guard lock(Now().guard);
  if (const std::optional<BaseLocations> at = std::exchange(Now().at, std::nullopt)) RemoveTools(*at);
}

bool ToolsRemovalArmed() {
  const std::lock_guard lock(Now().guard);
  return Now().at.has_value();
}

}  // namespace orv
