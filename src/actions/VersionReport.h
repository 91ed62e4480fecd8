#pragma once
#include <functional>
#include <string>

#include "actions/ReportPane.h"
#include "system/RunCommand.h"

namespace orv {

// "?": the versions of the Java runtime, ring and license-tools, each asked of the tool
// itself at every press, then the about text. `processMessages` runs once, right after the
// pane is cleared. `workingFolder` is where the tools are (ToolsWorkingFolder). Each version line is appended
// as soon as its command returns; a command stopped by a limit gives the version that its output so far
// holds.
void ShowVersionReport(ReportPane& pane, const std::function<void()>& processMessages,
                       const std::wstring& workingFolder, const CommandLimits& limits = {});

}  // namespace orv
