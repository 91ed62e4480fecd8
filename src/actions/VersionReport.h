#pragma once
#include <functional>

#include "actions/ReportPane.h"

namespace orv {

// "?": the versions of the Java runtime, ring and license-tools, each asked of the tool
// itself at every press, then the about text. `processMessages` runs once, right after the
// pane is cleared. Each version line is appended as soon as its command returns.
void ShowVersionReport(ReportPane& pane, const std::function<void()>& processMessages);

}  // namespace orv
