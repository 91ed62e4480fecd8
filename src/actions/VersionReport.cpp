#include "actions/VersionReport.h"

#include "core/Commands.h"
#include "core/Paths.h"
#include "core/Report.h"
#include "core/ToolOutput.h"
#include "system/Environment.h"
#include "system/Resources.h"
#include "system/RunCommand.h"

namespace orv {

void ShowVersionReport(ReportPane& pane, const std::function<void()>& processMessages) {
  pane.Clear();
  processMessages();

  const std::wstring workingFolder = CommandWorkingFolder(GetEnvironment(L"TEMP"));
  pane.AppendLine(kVersionsHeading);
  pane.AppendLine(JavaVersionLine(JavaVersionFrom(RunCommand(JavaVersionCommand(workingFolder)))));
  pane.AppendLine(RingVersionLine(RingVersionFrom(RunCommand(RingVersionCommand(workingFolder)))));
  pane.AppendLine(ToolsVersionLine(ToolsVersionFrom(RunCommand(RingHelpCommand(workingFolder)))));
  pane.AppendLine(LoadTextResource(L"ABOUT"));
}

}  // namespace orv
